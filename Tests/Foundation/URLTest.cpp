#include <LumoKit/Platform/Foundation/URL.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>

using namespace LumoKit;
using namespace std::string_view_literals;

namespace {

using Text = std::optional<std::string>;

TEST(URLParse, TakesWhatTheGrammarAllows)
{
    for (const auto text : {
             // RFC 3986, section 1.1.2
             "ftp://ftp.is.co.za/rfc/rfc1808.txt"sv,
             "http://www.ietf.org/rfc/rfc2396.txt"sv,
             "ldap://[2001:db8::7]/c=GB?objectClass?one"sv,
             "mailto:John.Doe@example.com"sv,
             "news:comp.infosystems.www.servers.unix"sv,
             "tel:+1-816-555-1212"sv,
             "telnet://192.0.2.16:80/"sv,
             "urn:oasis:names:specification:docbook:dtd:xml:4.1.2"sv,
             // schemes
             "a:"sv,
             "A1+-.:x"sv,
             "about:blank"sv,
             "data:text/plain;base64,dGVh"sv,
             // authorities
             "//h"sv,
             "//"sv,
             "http://"sv,
             "file:///etc/hosts"sv,
             "http://h:"sv,
             "http://h:0/"sv,
             "http://u:p:q@h"sv,
             "http://@h"sv,
             "http://h_!$&'()*+,;=~/"sv,
             "http://[::]"sv,
             "http://[::1]:80/"sv,
             "http://[1:2:3:4:5:6:7:8]/"sv,
             "http://[::ffff:192.0.2.1]/"sv,
             "http://[v1.fe80:a+b]/"sv,
             // relative references
             "a"sv,
             "/a/b"sv,
             "./a:b"sv,
             "../.."sv,
             "?q"sv,
             "?"sv,
             "#"sv,
             "#f?/:@"sv,
             // the rest
             "h:/a//b/;x=1/@:!$&'()*+,=~-._"sv,
             "http://h/%41%7e%00%FF%ff"sv,
             "http://h/?a/b?c:d@e"sv,
             "http://h#a/b?c:d@e"sv,
         }) {
        const auto url = URL::parse(text);
        ASSERT_TRUE(url.has_value()) << text;
        EXPECT_EQ(url->absoluteString(), text);
    }
}

TEST(URLParse, RefusesWhatTheGrammarDoesNotAllow)
{
    for (const auto text : {
             ""sv,
             " "sv,
             " http://h/"sv,
             "http://h/ "sv,
             "http://h/a b"sv,
             "http://h/a\tb"sv,
             "http://h/a\nb"sv,
             "http://h/\n"sv,
             "http://h/\x7F"sv,
             "http://h/\0"sv,
             "http://h/\0/b"sv,
             "\0"sv,
             // escapes that are not whole
             "%"sv,
             "http://h/%"sv,
             "http://h/%4"sv,
             "http://h/%4g"sv,
             "http://h/%%41"sv,
             "http://h/?a=%"sv,
             "http://h/#%x1"sv,
             "http://%zz/"sv,
             "http://u%@h/"sv,
             // beyond ASCII
             "http://b\u00FCcher.example/"sv,
             "http://h/\u00FC"sv,
             "http://h/?\u00FC"sv,
             "http://h/#\u00FC"sv,
             "http://h/\xFF"sv,
             "\U0001F600"sv,
             // characters that stand for themselves nowhere
             "http://h/<a>"sv,
             "http://h/\"a\""sv,
             "http://h/a|b"sv,
             "http://h/a\\b"sv,
             "http:\\\\h\\a"sv,
             "http://h/a^b"sv,
             "http://h/a`b"sv,
             "http://h/{a}"sv,
             "http://h/[a]"sv,
             "http://h/?a[]=1"sv,
             "http://h/#a#b"sv,
             "##"sv,
             // schemes
             ":"sv,
             ":a"sv,
             "1a:b"sv,
             "+a:b"sv,
             "a_b:c"sv,
             "a%41:c"sv,
             "://h"sv,
             // authorities
             "http://a b@h/"sv,
             "http://u[@h/"sv,
             "http://[::1/"sv,
             "http://::1]/"sv,
             "http://[]/"sv,
             "http://[:::]/"sv,
             "http://[1:2:3:4:5:6:7]/"sv,
             "http://[1:2:3:4:5:6:7:8:9]/"sv,
             "http://[12345::]/"sv,
             "http://[::g]/"sv,
             "http://[::256.0.0.1]/"sv,
             "http://[127.0.0.1]/"sv,
             "http://[h]/"sv,
             "http://[fe80::1%en0]/"sv,
             "http://a[::1]/"sv,
             "http://[::1][::1]/"sv,
         })
        EXPECT_FALSE(URL::parse(text).has_value()) << text;
}

TEST(URLParse, RefusesASecondAtSignInAnAuthority)
{
    for (const auto text :
        {"http://a@b@c/"sv, "http://trusted.example@@evil.example/"sv, "http://@a@b"sv, "x://u:p@a@b:1"sv})
        EXPECT_FALSE(URL::parse(text).has_value()) << text;
}

TEST(URLParse, RefusesAPortThatIsNoNumber)
{
    for (const auto text :
        {"http://h:p/"sv, "http://h:80a/"sv, "http://h:-1/"sv, "http://h:80:80/"sv, "http://1.2.3.4:x"sv})
        EXPECT_FALSE(URL::parse(text).has_value()) << text;
}

TEST(URLParse, RefusesTextAfterABracketedAddress)
{
    for (const auto text :
        {"http://[::1]x/"sv, "http://[::1].evil.example/"sv, "http://[::1]x:80/"sv, "http://[v1.a]b"sv})
        EXPECT_FALSE(URL::parse(text).has_value()) << text;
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
    std::string encodedPath = path;
};

void expectParts(const Parts& expected)
{
    const auto url = URL::parse(expected.text);
    ASSERT_TRUE(url.has_value()) << expected.text;
    EXPECT_EQ(url->absoluteString(), expected.text);
    EXPECT_EQ(url->scheme(), expected.scheme) << expected.text;
    EXPECT_EQ(url->user(), expected.user) << expected.text;
    EXPECT_EQ(url->password(), expected.password) << expected.text;
    EXPECT_EQ(url->host(), expected.host) << expected.text;
    EXPECT_EQ(url->port(), expected.port) << expected.text;
    EXPECT_EQ(url->path(), expected.path) << expected.text;
    EXPECT_EQ(url->percentEncodedPath(), expected.encodedPath) << expected.text;
    EXPECT_EQ(url->query(), expected.query) << expected.text;
    EXPECT_EQ(url->fragment(), expected.fragment) << expected.text;
}

TEST(URL, HasTheComponentsOfItsText)
{
    for (const Parts& parts : {
             Parts{.text = "https://user:pass@example.com:8443/a/b?q=1#top",
                 .scheme = "https",
                 .user = "user",
                 .password = "pass",
                 .host = "example.com",
                 .port = 8443,
                 .path = "/a/b",
                 .query = "q=1",
                 .fragment = "top"},
             Parts{.text = "HTTP://Example.COM/A", .scheme = "HTTP", .host = "Example.COM", .path = "/A"},
             Parts{.text = "ftp://ftp.is.co.za/rfc/rfc1808.txt",
                 .scheme = "ftp",
                 .host = "ftp.is.co.za",
                 .path = "/rfc/rfc1808.txt"},
             Parts{.text = "ldap://[2001:db8::7]/c=GB?objectClass?one",
                 .scheme = "ldap",
                 .host = "2001:db8::7",
                 .path = "/c=GB",
                 .query = "objectClass?one"},
             Parts{.text = "mailto:John.Doe@example.com?subject=Tea",
                 .scheme = "mailto",
                 .path = "John.Doe@example.com",
                 .query = "subject=Tea"},
             Parts{.text = "tel:+1-816-555-1212", .scheme = "tel", .path = "+1-816-555-1212"},
             Parts{.text = "telnet://192.0.2.16:80/",
                 .scheme = "telnet",
                 .host = "192.0.2.16",
                 .port = 80,
                 .path = "/"},
             Parts{.text = "urn:a:b", .scheme = "urn", .path = "a:b"},
             Parts{.text = "a:", .scheme = "a"},
             // user information
             Parts{.text = "http://u@h", .scheme = "http", .user = "u", .host = "h"},
             Parts{.text = "http://u:@h", .scheme = "http", .user = "u", .password = "", .host = "h"},
             Parts{.text = "http://:p@h", .scheme = "http", .user = "", .password = "p", .host = "h"},
             Parts{.text = "http://u:p:q@h", .scheme = "http", .user = "u", .password = "p:q", .host = "h"},
             Parts{.text = "http://u%40x:p%40y@h",
                 .scheme = "http",
                 .user = "u@x",
                 .password = "p%40y",
                 .host = "h"},
             Parts{.text = "http://127.0.0.1@evil.example/",
                 .scheme = "http",
                 .user = "127.0.0.1",
                 .host = "evil.example",
                 .path = "/"},
             // hosts
             Parts{.text = "http://a%2Db/", .scheme = "http", .host = "a-b", .path = "/"},
             Parts{.text = "http://[::1]:80", .scheme = "http", .host = "::1", .port = 80},
             Parts{.text = "http://[::ffff:192.0.2.1]/",
                 .scheme = "http",
                 .host = "::ffff:192.0.2.1",
                 .path = "/"},
             Parts{.text = "http://[v1.fe:80]/", .scheme = "http", .host = "v1.fe:80", .path = "/"},
             Parts{.text = "http://256.1.1.1/", .scheme = "http", .host = "256.1.1.1", .path = "/"},
             Parts{.text = "//h/a", .host = "h", .path = "/a"},
             // empty authorities
             Parts{.text = "file:///etc/hosts", .scheme = "file", .path = "/etc/hosts"},
             Parts{.text = "http://", .scheme = "http"},
             Parts{.text = "http:///a", .scheme = "http", .path = "/a"},
             Parts{.text = "http://?q", .scheme = "http", .query = "q"},
             // ports
             Parts{.text = "http://h:", .scheme = "http", .host = "h"},
             Parts{.text = "http://h:/", .scheme = "http", .host = "h", .path = "/"},
             Parts{.text = "http://h:0", .scheme = "http", .host = "h", .port = 0},
             Parts{.text = "http://h:00080", .scheme = "http", .host = "h", .port = 80},
             Parts{.text = "http://h:65536", .scheme = "http", .host = "h", .port = 65536},
             Parts{.text = "http://h:99999999999999999999/", .scheme = "http", .host = "h", .path = "/"},
             // paths
             Parts{.text = "http://h", .scheme = "http", .host = "h"},
             Parts{.text = "http://h/", .scheme = "http", .host = "h", .path = "/"},
             Parts{.text = "http://h/a/", .scheme = "http", .host = "h", .path = "/a", .encodedPath = "/a/"},
             Parts{.text = "http://h/a%20b%2Fc%C3%BC",
                 .scheme = "http",
                 .host = "h",
                 .path = "/a b/c\u00FC",
                 .encodedPath = "/a%20b%2Fc%C3%BC"},
             Parts{.text = "http://h/%41/%2e%2E",
                 .scheme = "http",
                 .host = "h",
                 .path = "/A/..",
                 .encodedPath = "/%41/%2e%2E"},
             Parts{.text = "http://h/a+b", .scheme = "http", .host = "h", .path = "/a+b"},
             Parts{.text = "/a/../b/./c", .path = "/a/../b/./c"},
             Parts{.text = "a/b", .path = "a/b"},
             // queries and fragments
             Parts{.text = "http://h?", .scheme = "http", .host = "h", .query = ""},
             Parts{.text = "http://h#", .scheme = "http", .host = "h", .fragment = ""},
             Parts{.text = "http://h?#", .scheme = "http", .host = "h", .query = "", .fragment = ""},
             Parts{.text = "http://h?a%20b=%C3%BC&c=?/:@",
                 .scheme = "http",
                 .host = "h",
                 .query = "a%20b=%C3%BC&c=?/:@"},
             Parts{.text = "http://h#a%20b?c/d", .scheme = "http", .host = "h", .fragment = "a%20b?c/d"},
             Parts{.text = "?q", .query = "q"},
             Parts{.text = "#f", .fragment = "f"},
         })
        expectParts(parts);
}

TEST(URL, TakesAHostThatBeginsLikeAnAddressWhole)
{
    // Else a link to a host under somebody's own domain would pass for one to this machine.
    for (const auto& [text, host] : {std::pair{"http://127.0.0.1.evil.example/a", "127.0.0.1.evil.example"},
             {"http://192.0.2.1.5/a", "192.0.2.1.5"}, {"http://1.2.3.4x/a", "1.2.3.4x"},
             {"http://1.2.3.4-5/a", "1.2.3.4-5"}, {"http://1.2.3.4./a", "1.2.3.4."},
             {"http://1.2.3.4%2E/a", "1.2.3.4."}, {"http://u@1.2.3.45678/a", "1.2.3.45678"}})
        expectParts({.text = text,
            .scheme = "http",
            .user = std::string_view(text).find('@') == std::string_view::npos ? Text() : Text("u"),
            .host = host,
            .path = "/a"});
}

TEST(URL, KeepsAPortThatNoNetworkHas)
{
    expectParts(
        {.text = "http://h:4294967296/", .scheme = "http", .host = "h", .port = 4294967296, .path = "/"});
}

TEST(URL, DecodesAZeroByte)
{
    expectParts({.text = "http://h/a%00b",
        .scheme = "http",
        .host = "h",
        .path = std::string("/a\0b", 4),
        .encodedPath = "/a%00b"});
}

TEST(URL, TellsTheLastComponentOfItsPath)
{
    struct Case {
        std::string_view text;
        std::string_view last;
    };
    for (const auto& [text, last] : {
             Case{"http://h/a/b.txt", "b.txt"},
             {"http://h/a/b/", "b"},
             {"http://h/a/b//", "b"},
             {"http://h/", "/"},
             {"http://h//", "/"},
             {"http://h", ""},
             {"http://h/a%20b", "a b"},
             {"http://h/a/b%2Fc", "b/c"},
             {"http://h/a/b?c/d#e/f", "b"},
             {"mailto:a@b", "a@b"},
             {"a", "a"},
             {"/a", "a"},
             {"..", ".."},
             {"?q", ""},
         })
        EXPECT_EQ(URL::parse(text)->lastPathComponent(), last) << text;
}

TEST(URL, KnowsFileURLs)
{
    EXPECT_TRUE(URL::parse("file:///a")->isFileURL());
    EXPECT_TRUE(URL::parse("FILE:/a")->isFileURL());
    EXPECT_FALSE(URL::parse("files:///a")->isFileURL());
    EXPECT_FALSE(URL::parse("http://file/a")->isFileURL());
    EXPECT_FALSE(URL::parse("/file")->isFileURL());
    EXPECT_FALSE(URL::parse("file")->isFileURL());
}

TEST(FileURL, HoldsThePathWhateverIsInIt)
{
    struct Case {
        std::string_view path;
        std::string_view text;
    };
    for (const auto& [path, text] : {
             Case{"/", "file:///"},
             {"/a/b.txt", "file:///a/b.txt"},
             {"/a b", "file:///a%20b"},
             {"/100%", "file:///100%25"},
             {"/%41", "file:///%2541"},
             {"/a?b#c", "file:///a%3Fb%23c"},
             {"/\u00FC\U0001F600", "file:///%C3%BC%F0%9F%98%80"},
             {"/\xFF", "file:///%FF"},
             {"/[a]{b}|^`\"<>\\", "file:///%5Ba%5D%7Bb%7D%7C%5E%60%22%3C%3E%5C"},
             {"/-._~!$&'()*+,;=@", "file:///-._~!$&'()*+,;=@"},
             {"/a\nb", "file:///a%0Ab"},
         }) {
        const URL url = URL::fileURL(path);
        EXPECT_EQ(url.absoluteString(), text);
        EXPECT_EQ(url.path(), path);
        EXPECT_TRUE(url.isFileURL());
        EXPECT_EQ(url.host(), std::nullopt);
        EXPECT_EQ(url.query(), std::nullopt);
        EXPECT_EQ(url.fragment(), std::nullopt);
    }
}

TEST(FileURL, KeepsAColonReadable)
{
    EXPECT_EQ(URL::fileURL("/a:b").path(), "/a:b");
}

TEST(FileURL, KeepsTheSlashOfAFolder)
{
    const URL url = URL::fileURL("/a/");
    EXPECT_EQ(url.absoluteString(), "file:///a/");
    EXPECT_EQ(url.path(), "/a");
}

TEST(FileURL, TakesARelativePathFromTheWorkingDirectory)
{
    EXPECT_EQ(URL::fileURL("tea.txt").path(), (std::filesystem::current_path() / "tea.txt").string());
    EXPECT_TRUE(URL::fileURL("").isFileURL());
}

TEST(URL, IsEqualToWhatWasWrittenAlike)
{
    const URL url = *URL::parse("http://h/a");
    const URL copy = url;
    EXPECT_EQ(url, copy);
    EXPECT_EQ(url, *URL::parse(std::string("http://h/") + "a"));
    EXPECT_NE(url, *URL::parse("http://h/b"));
    EXPECT_NE(url, *URL::parse("http://h/a/"));
    EXPECT_NE(url, *URL::parse("HTTP://h/a"));
    EXPECT_NE(url, *URL::parse("http://h/%61"));
}

TEST(URL, IsFoundByItsHash)
{
    const std::unordered_set<URL> urls{*URL::parse("a:1"), *URL::parse("a:2"), *URL::parse("a:1")};
    EXPECT_EQ(urls.size(), 2u);
    EXPECT_TRUE(urls.contains(*URL::parse("a:2")));
    EXPECT_FALSE(urls.contains(*URL::parse("a:3")));
    EXPECT_EQ(std::hash<URL>()(*URL::parse("a:1")), std::hash<URL>()(*URL::parse("a:1")));
}

TEST(URL, OutlivesTheTextAndTheURLThatItCameFrom)
{
    std::optional<URL> kept;
    {
        std::string text = "http://host.example/path?query";
        const auto url = URL::parse(text);
        kept = *url;
        text.assign(text.size(), 'x');
    }
    EXPECT_EQ(kept->host(), "host.example");
    EXPECT_EQ(kept->query(), "query");
    std::optional<URL> small; // one that a string would keep within itself
    {
        auto url = URL::parse("a:b");
        small = std::move(*url);
    }
    EXPECT_EQ(small->path(), "b");
}

TEST(URL, TakesAMegabyteOfText)
{
    const std::string path = "/" + std::string(1'000'000, 'a');
    const auto url = URL::parse("http://h" + path + "?" + path);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->path(), path);
    EXPECT_EQ(url->query(), path);
    EXPECT_FALSE(URL::parse("http://h" + path + " ").has_value());
    EXPECT_EQ(
        URL::parse("a:" + std::string(1'000'000, '/'))->path().size(), 999'997u); // "//" begins an authority
    EXPECT_EQ(URL::fileURL(path).path(), path);
}

TEST(URL, IsReadOnSeveralThreads)
{
    const URL url = *URL::parse("http://h/a%20b");
    std::jthread([url] { EXPECT_EQ(url.path(), "/a b"); }).join();
    EXPECT_EQ(url.path(), "/a b");
}

} // namespace
