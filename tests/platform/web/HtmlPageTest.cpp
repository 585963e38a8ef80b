/*
 * Parses short HTML texts with HtmlPage and checks the title, the text blocks in reading order and
 * the address of each link. The page's own address goes in with the text and serves as the base
 * for relative links. Addresses are also resolved on their own to pin down which schemes and
 * references give no link.
 */
#include <gtest/gtest.h>

#include "platform/web/HtmlPage.h"

namespace pelmo {
namespace {

using Block = HtmlPage::Block;

TEST(HtmlPage, ReadsTitleAndVisibleTextSkippingHeadScriptAndStyle) {
    const char* html = R"html(<!DOCTYPE html><html><head>
        <title>  초콜릿
           공장 </title>
        <style>p { color: red }</style>
        <script>document.write("hidden")</script>
        <meta name="x" content="no">
      </head><body>
        <h1>환영해요</h1>
        <p>오늘의   <b>특별</b>
           소식 &amp; 이벤트</p>
        <script>var never = "shown";</script>
        <div hidden>숨김</div>
        <noscript>스크립트 없이도 보여요</noscript>
        텍스트 조각<br>다음 줄
        <ul><li>하나</li><li>둘</li></ul>
        <table><tr><td>가</td><td>나</td></tr></table>
      </body></html>)html";
    HtmlPage page = HtmlPage::parse(html, "http://content.test/a/b.php");
    EXPECT_EQ(page.title, "초콜릿 공장");
    // Block elements, list items and br start new lines, table cells in a row share one, and runs
    // of white space become a single space. The noscript text is inline, so it joins the loose
    // text after it.
    EXPECT_EQ(page.text(), "환영해요\n오늘의 특별 소식 & 이벤트\n스크립트 없이도 보여요 텍스트 조각\n다음 줄\n하나\n둘\n가 나");
}

TEST(HtmlPage, LinksAreBlocksOfTheirOwnWithResolvedAddresses) {
    const char* html = R"html(<p>앞 글 <a href="next.php?x=1">다음 <i>페이지</i></a> 뒤 글</p>
        <a href="/root.html">루트</a>
        <a href="../up/">위로</a>
        <a href="?q=2">질문</a>
        <a href=" #top ">맨 위</a>
        <a href="//other.test/p">다른 곳</a>
        <a href="HTTPS://Secure.test/">보안</a>
        <a href="javascript:alert(1)">스크립트</a>
        <a href="mailto:x@content.test">메일</a>
        <a href="file:///etc/passwd">파일</a>
        <a>주소 없음</a>
        <a href="/img"><img src="a.png" alt="그림 링크"></a>
        <a href="/bare"></a>)html";
    HtmlPage page = HtmlPage::parse(html, "http://content.test/dir/page.php?old=1");
    // A link splits the text around it into separate blocks. The page sits in /dir/, so ../up/
    // gives /up/; ?q=2 replaces old=1, while #top keeps it. Unusable schemes keep their text with
    // an empty link, and a link without content shows its own address.
    const std::vector<Block> expected = {
        {"앞 글", ""},
        {"다음 페이지", "http://content.test/dir/next.php?x=1"},
        {"뒤 글", ""},
        {"루트", "http://content.test/root.html"},
        {"위로", "http://content.test/up/"},
        {"질문", "http://content.test/dir/page.php?q=2"},
        {"맨 위", "http://content.test/dir/page.php?old=1#top"},
        {"다른 곳", "http://other.test/p"},
        {"보안", "https://Secure.test/"},
        {"스크립트", ""},
        {"메일", ""},
        {"파일", ""},
        {"주소 없음", ""},
        {"그림 링크", "http://content.test/img"},
        {"http://content.test/bare", "http://content.test/bare"},
    };
    // Fatal, because the loop below indexes both lists up to the expected size.
    ASSERT_EQ(page.blocks.size(), expected.size()) << page.text();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(page.blocks[i].text, expected[i].text) << i;
        EXPECT_EQ(page.blocks[i].link, expected[i].link) << i;
    }
}

TEST(HtmlPage, BrokenOrEmptyInputStillGivesAPage) {
    EXPECT_EQ(HtmlPage::parse("", "http://content.test/").blocks.size(), 0u);
    // Nothing is closed here, and the href has no quotes.
    HtmlPage page = HtmlPage::parse("<p>열린 <b>태그 <a href=x>링크", "http://content.test/");
    EXPECT_EQ(page.title, "");
    EXPECT_EQ(page.text(), "열린 태그\n링크");
    EXPECT_EQ(page.blocks.back().link, "http://content.test/x");
    // Plain text, such as a server's short answer, is one paragraph.
    EXPECT_EQ(HtmlPage::parse("ok\n", "http://content.test/").text(), "ok");
}

TEST(HtmlPage, ResolveKeepsToHttpAndHttps) {
    EXPECT_EQ(HtmlPage::resolve("http://content.test/a/b", "c d"), "http://content.test/a/c%20d");
    // An empty reference gives no link, rather than the page's own address.
    EXPECT_EQ(HtmlPage::resolve("http://content.test/a/b", ""), "");
    EXPECT_EQ(HtmlPage::resolve("http://content.test/a/b", "ftp://content.test/"), "");
    EXPECT_EQ(HtmlPage::resolve("http://content.test/a/b", "data:text/html,x"), "");
    // A page with no usable address of its own still has working absolute links.
    EXPECT_EQ(HtmlPage::resolve("", "http://content.test/x"), "http://content.test/x");
    EXPECT_EQ(HtmlPage::resolve("", "x"), "");
}

}  // namespace
}  // namespace pelmo
