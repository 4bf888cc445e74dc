#include <LumoKit/Platform/Foundation/URLComponents.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace LumoKit {

static void PrintTo(const URLQueryItem& item, std::ostream* out)
{
    *out << item.name << (item.value ? "=" + *item.value : " without a value");
}

} // namespace LumoKit

using namespace LumoKit;
using namespace std::string_view_literals;

namespace {

using Text = std::optional<std::string>;
using Items = std::vector<URLQueryItem>;

URLComponents components(std::string_view text)
{
    auto parsed = URLComponents::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed ? *std::move(parsed) : URLComponents(*URL::parse("broken:"));
}

struct Parts {
    std::string_view text;
    Text scheme = {};
    Text user = {};
    Text password = {};
    Text host = {};
    std::optional<std::int64_t> port = {};
    std::string path = {};
    Text query = {};
    Text fragment = {};
};

void expectParts(const Parts& expected)
{
    const URLComponents found = components(expected.text);
    EXPECT_EQ(found.scheme(), expected.scheme) << expected.text;
    EXPECT_EQ(found.user(), expected.user) << expected.text;
    EXPECT_EQ(found.password(), expected.password) << expected.text;
    EXPECT_EQ(found.host(), expected.host) << expected.text;
    EXPECT_EQ(found.port(), expected.port) << expected.text;
    EXPECT_EQ(found.path(), expected.path) << expected.text;
    EXPECT_EQ(found.query(), expected.query) << expected.text;
    EXPECT_EQ(found.fragment(), expected.fragment) << expected.text;
}

TEST(URLComponents, AreThePartsOfALink)
{
    for (const Parts& parts : {
             Parts{.text = "lumo://ada:tea%20pot@account:8080/a/b?email=x#top",
                 .scheme = "lumo",
                 .user = "ada",
                 .password = "tea pot",
                 .host = "account",
                 .port = 8080,
                 .path = "/a/b",
                 .query = "email=x",
                 .fragment = "top"},
             // RFC 3986, section 1.1.2
             Parts{.text = "ftp://ftp.is.co.za/rfc/rfc1808.txt",
                 .scheme = "ftp",
                 .host = "ftp.is.co.za",
                 .path = "/rfc/rfc1808.txt"},
             Parts{.text = "http://www.ietf.org/rfc/rfc2396.txt",
                 .scheme = "http",
                 .host = "www.ietf.org",
                 .path = "/rfc/rfc2396.txt"},
             Parts{.text = "ldap://[2001:db8::7]/c=GB?objectClass?one",
                 .scheme = "ldap",
                 .host = "2001:db8::7",
                 .path = "/c=GB",
                 .query = "objectClass?one"},
             Parts{.text = "mailto:John.Doe@example.com", .scheme = "mailto", .path = "John.Doe@example.com"},
             Parts{.text = "news:comp.infosystems.www.servers.unix",
                 .scheme = "news",
                 .path = "comp.infosystems.www.servers.unix"},
             Parts{.text = "tel:+1-816-555-1212", .scheme = "tel", .path = "+1-816-555-1212"},
             Parts{.text = "telnet://192.0.2.16:80/",
                 .scheme = "telnet",
                 .host = "192.0.2.16",
                 .port = 80,
                 .path = "/"},
             Parts{.text = "urn:oasis:names:specification:docbook:dtd:xml:4.1.2",
                 .scheme = "urn",
                 .path = "oasis:names:specification:docbook:dtd:xml:4.1.2"},
             // letters stay as written
             Parts{.text = "LUMO://Account/", .scheme = "LUMO", .host = "Account", .path = "/"},
             // an authority that is empty, and none
             Parts{.text = "file:///a", .scheme = "file", .host = "", .path = "/a"},
             Parts{.text = "file:/a", .scheme = "file", .path = "/a"},
             Parts{.text = "x://", .scheme = "x", .host = ""},
             Parts{.text = "x://:7", .scheme = "x", .host = "", .port = 7},
             Parts{.text = "x://@h", .scheme = "x", .user = "", .host = "h"},
             Parts{.text = "x://:@h", .scheme = "x", .user = "", .password = "", .host = "h"},
             Parts{.text = "//h", .host = "h"},
             // a path keeps its end
             Parts{.text = "x://h/a/", .scheme = "x", .host = "h", .path = "/a/"},
             Parts{.text = "x://h/%2F/", .scheme = "x", .host = "h", .path = "///"},
             // decoded
             Parts{.text = "x://%61%2D@h%2Di/%C3%BC%20?%26%3D#%23",
                 .scheme = "x",
                 .user = "a-",
                 .host = "h-i",
                 .path = "/\u00FC ",
                 .query = "&=",
                 .fragment = "#"},
             Parts{.text = "x:a+b?c+d#e+f", .scheme = "x", .path = "a+b", .query = "c+d", .fragment = "e+f"},
             Parts{.text = "x:%2525", .scheme = "x", .path = "%25"},
             Parts{.text = "x://127.0.0.1.evil.example/",
                 .scheme = "x",
                 .host = "127.0.0.1.evil.example",
                 .path = "/"},
             // empty and absent
             Parts{.text = "?", .query = ""},
             Parts{.text = "#", .fragment = ""},
             Parts{.text = "a", .path = "a"},
             Parts{.text = "x://h:", .scheme = "x", .host = "h"},
             Parts{.text = "x://h:99999999999999999999", .scheme = "x", .host = "h"},
         })
        expectParts(parts);
}

/// References stay as they are written: nothing here puts them together with a base.
TEST(URLComponents, AreThePartsOfAReference)
{
    for (const Parts& parts : {
             // RFC 3986, section 5.4
             Parts{.text = "g:h", .scheme = "g", .path = "h"},
             Parts{.text = "g", .path = "g"},
             Parts{.text = "./g", .path = "./g"},
             Parts{.text = "g/", .path = "g/"},
             Parts{.text = "/g", .path = "/g"},
             Parts{.text = "//g", .host = "g"},
             Parts{.text = "?y", .query = "y"},
             Parts{.text = "g?y", .path = "g", .query = "y"},
             Parts{.text = "#s", .fragment = "s"},
             Parts{.text = "g#s", .path = "g", .fragment = "s"},
             Parts{.text = "g?y#s", .path = "g", .query = "y", .fragment = "s"},
             Parts{.text = ";x", .path = ";x"},
             Parts{.text = "g;x", .path = "g;x"},
             Parts{.text = "g;x?y#s", .path = "g;x", .query = "y", .fragment = "s"},
             Parts{.text = ".", .path = "."},
             Parts{.text = "./", .path = "./"},
             Parts{.text = "..", .path = ".."},
             Parts{.text = "../", .path = "../"},
             Parts{.text = "../g", .path = "../g"},
             Parts{.text = "../..", .path = "../.."},
             Parts{.text = "../../", .path = "../../"},
             Parts{.text = "../../g", .path = "../../g"},
             Parts{.text = "../../../g", .path = "../../../g"},
             Parts{.text = "../../../../g", .path = "../../../../g"},
             Parts{.text = "/./g", .path = "/./g"},
             Parts{.text = "/../g", .path = "/../g"},
             Parts{.text = "g.", .path = "g."},
             Parts{.text = ".g", .path = ".g"},
             Parts{.text = "g..", .path = "g.."},
             Parts{.text = "..g", .path = "..g"},
             Parts{.text = "./../g", .path = "./../g"},
             Parts{.text = "./g/.", .path = "./g/."},
             Parts{.text = "g/./h", .path = "g/./h"},
             Parts{.text = "g/../h", .path = "g/../h"},
             Parts{.text = "g;x=1/./y", .path = "g;x=1/./y"},
             Parts{.text = "g;x=1/../y", .path = "g;x=1/../y"},
             Parts{.text = "g?y/./x", .path = "g", .query = "y/./x"},
             Parts{.text = "g?y/../x", .path = "g", .query = "y/../x"},
             Parts{.text = "g#s/./x", .path = "g", .fragment = "s/./x"},
             Parts{.text = "g#s/../x", .path = "g", .fragment = "s/../x"},
             Parts{.text = "http:g", .scheme = "http", .path = "g"},
         })
        expectParts(parts);
    EXPECT_FALSE(URLComponents::parse("").has_value()) << "the reference to the same document is no address";
}

TEST(URLComponents, DecodeAZeroByte)
{
    const auto found = components("x://h%00i/a%00b?c%00d=e%00f");
    EXPECT_EQ(found.host(), "h\0i"sv);
    EXPECT_EQ(found.path(), "/a\0b"sv);
    EXPECT_EQ(found.queryItems(), (Items{{std::string("c\0d", 3), std::string("e\0f", 3)}}));
}

TEST(URLComponents, GiveNothingForAPartThatIsNoUTF8)
{
    for (const std::string escapes : {"%FF", "%C3", "%C3%28", "%E2%82", "%80%80", "%C0%AF", "%ED%A0%80"}) {
        const auto found = components(
            "x://" + escapes + ":" + escapes + "@" + escapes + "/" + escapes + "?" + escapes + "#" + escapes);
        EXPECT_EQ(found.user(), std::nullopt) << escapes;
        EXPECT_EQ(found.password(), std::nullopt) << escapes;
        EXPECT_EQ(found.host(), std::nullopt) << escapes;
        EXPECT_EQ(found.path(), "") << escapes;
        EXPECT_EQ(found.query(), std::nullopt) << escapes;
        EXPECT_EQ(found.fragment(), std::nullopt) << escapes;
    }
}

TEST(URLComponents, AreNothingForWhatIsNoURL)
{
    for (const auto text : {""sv, " "sv, "x://h/a b"sv, "x:%"sv, "x:%4"sv, "x:%zz"sv, "x:?a=%"sv,
             "x:?a=%%41"sv, "x:#%"sv, "x://[::1"sv, "x://[::g]"sv, "x://h:p"sv, "x:\0"sv, "x:?\0"sv,
             "x:\xFF"sv, "x:\u00FC"sv, "x:?\u00FC"sv, "x:?a[]=1"sv, ":x"sv, "1x:y"sv})
        EXPECT_FALSE(URLComponents::parse(text).has_value()) << text;
}

TEST(URLComponents, AreThoseOfAURLThatIsThereAlready)
{
    const URL url = *URL::parse("x://h/?a=b");
    EXPECT_EQ(URLComponents(url).host(), "h");
    EXPECT_EQ(URLComponents(url).queryItems(), (Items{{"a", "b"}}));
}

TEST(QueryItems, AreInTheOrderOfTheQuery)
{
    struct Case {
        std::string_view query;
        Items items;
    };
    for (const auto& [query, items] : {
             Case{"cup=two", {{"cup", "two"}}},
             {"tea=1&milk=2&tea=3", {{"tea", "1"}, {"milk", "2"}, {"tea", "3"}}},
             // a value that is absent, empty, or there
             {"tea", {{"tea", {}}}}, {"tea=", {{"tea", ""}}},
             {"tea=&tea&tea=hot", {{"tea", ""}, {"tea", {}}, {"tea", "hot"}}},
             // nothing between two "&", before the first and after the last
             {"&&", {{"", {}}, {"", {}}, {"", {}}}}, {"&tea", {{"", {}}, {"tea", {}}}},
             {"tea=hot&", {{"tea", "hot"}, {"", {}}}}, {"tea&&milk=", {{"tea", {}}, {"", {}}, {"milk", ""}}},
             // "=" after the first one is the value's
             {"==", {{"", "="}}}, {"=hot&=", {{"", "hot"}, {"", ""}}}, {"tea==hot=", {{"tea", "=hot="}}},
             // what does not separate
             {"tea;milk=hot;sugar?no=yes", {{"tea;milk", "hot;sugar?no=yes"}}},
             // decoded after they are split
             {"tea%26milk=half%3Dhalf", {{"tea&milk", "half=half"}}}, {"tea%3Dhot", {{"tea=hot", {}}}},
             {"%74%65%61=%68ot", {{"tea", "hot"}}}, {"caf%C3%A9=%F0%9F%98%80", {{"caf\u00E9", "\U0001F600"}}},
             {"tea=%2574", {{"tea", "%74"}}}, {"tea=%0D%0A%00", {{"tea", std::string("\r\n\0", 3)}}},
             // a plus is a plus
             {"tea+milk=hot+sweet", {{"tea+milk", "hot+sweet"}}},
             {"sum=two+%2B+two%20", {{"sum", "two+++two "}}},
             // what is no UTF-8
             {"tea=%FE", {{"tea", {}}}}, {"%FE=hot", {{"", "hot"}}}, {"%FE", {{"", {}}}},
             {"tea=hot&milk=%C0%AF&sugar=no", {{"tea", "hot"}, {"milk", {}}, {"sugar", "no"}}},
             {"tea=%F0%9F&milk=%98%80", {{"tea", {}}, {"milk", {}}}}, // an emoji in two halves
         }) {
        for (const std::string before : {"?", "x:?", "x://h/p?", "mailto:?"})
            EXPECT_EQ(components(before + std::string(query)).queryItems(), items) << before << query;
        EXPECT_EQ(components("?" + std::string(query) + "#f?g=h").queryItems(), items) << query;
    }
}

TEST(QueryItems, AreNoneInAnEmptyQueryAndAbsentWithoutOne)
{
    EXPECT_EQ(components("x://h/p?").queryItems(), Items());
    EXPECT_EQ(components("x://h/p?#f").queryItems(), Items());
    EXPECT_EQ(components("x://h/p").queryItems(), std::nullopt);
    EXPECT_EQ(components("x://h/p#?a=1").queryItems(), std::nullopt);
    EXPECT_EQ(components("x://h/p%3Fa=1").queryItems(), std::nullopt);
}

TEST(FirstQueryValue, IsTheValueOfTheFirstItemOfThatName)
{
    struct Case {
        std::string_view text;
        std::string_view name;
        Text value;
    };
    for (const auto& [text, name, value] : {
             Case{"?a=1&b=2", "b", "2"},
             {"?a=1&a=2", "a", "1"},
             {"?%61=1&a=2", "a", "1"},
             {"?a=%20", "a", " "},
             {"?a=", "a", ""},
             {"?a&a=2", "a", {}},
             {"?a=%FF&a=2", "a", {}},
             {"?A=1&aa=2&=3", "a", {}},
             {"?a%FF=1", "a", {}},
             {"?&=3", "", {}},
             {"?=3", "", "3"},
             {"?%FF=3", "", "3"}, // a name that is no UTF-8 is empty
             {"?", "a", {}},
             {"?", "", {}},
             {"x:y", "a", {}},
             {"?a%3Db=1", "a", {}},
             {"?a%3Db=1", "a=b", "1"},
         })
        EXPECT_EQ(components(text).firstQueryValue(name), value) << text << ' ' << name;
}

TEST(URLComponents, TakeAMegabyteOfText)
{
    const std::string long_(1'000'000, 'a');
    std::string escaped;
    for (int byte = 0; byte < 350'000; ++byte)
        escaped += "%41";
    const auto found = components("x://h/" + long_ + "?a=" + escaped + "&" + long_ + "=b#" + long_);
    EXPECT_EQ(found.path(), "/" + long_);
    EXPECT_EQ(found.firstQueryValue("a"), std::string(350'000, 'A'));
    EXPECT_EQ(found.queryItems()->size(), 2u);
    EXPECT_EQ(found.firstQueryValue(long_), "b");
    EXPECT_EQ(found.fragment(), long_);
    EXPECT_FALSE(URLComponents::parse("x:" + long_ + "%").has_value());
}

TEST(URLComponents, TakeAHundredThousandQueryItems)
{
    std::string query = "?";
    for (int item = 0; item < 100'000; ++item)
        query += "n" + std::to_string(item) + "=%20&";
    const auto found = components(query);
    const auto items = found.queryItems();
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 100'001u); // nothing follows the last "&"
    EXPECT_EQ((*items)[99'999], (URLQueryItem{"n99999", " "}));
    EXPECT_EQ(found.firstQueryValue("n99999"), " ");
    EXPECT_EQ(components("?" + std::string(1'000'000, '&')).queryItems()->size(), 1'000'001u);
    EXPECT_EQ(components("?" + std::string(1'000'000, '=')).queryItems()->size(), 1u);
    EXPECT_EQ(components("?" + std::string(1'000'000, '&')).firstQueryValue("a"), std::nullopt);
}

TEST(URLComponents, AreReadOnSeveralThreads)
{
    const auto found = components("x://h?a=%20");
    std::jthread([found] { EXPECT_EQ(found.firstQueryValue("a"), " "); }).join();
    EXPECT_EQ(found.firstQueryValue("a"), " ");
}

} // namespace
