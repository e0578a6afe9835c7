/*
 * Checks a SHA-256 digest and a Base64 encoder against known results, then uses both to recompute
 * the hashes in the web page's security policy. The last test therefore relies on the first two:
 * if they fail, its result says little about the page.
 */
#include "core/web/sha256_digest.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/web/web_viewer_page.hpp"

namespace peakwell {
namespace {

// Writes the high half of each byte first, so 0xe3 becomes "e3". The bytes are unsigned, which
// keeps the shifted index between 0 and 15.
std::string hex(const std::array<unsigned char, 32>& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

// The published test vectors: empty, one block, two blocks, and a length
// where the padding needs a block of its own.
TEST(Sha256Digest, MatchesThePublishedVectors) {
    EXPECT_EQ(hex(sha256Digest("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(sha256Digest("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(sha256Digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // One million is 15625 times 64, so the data ends exactly on a block boundary and the padding
    // fills a further block.
    EXPECT_EQ(hex(sha256Digest(std::string(1000000, 'a'))),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256Digest, Base64PadsTheLastGroup) {
    EXPECT_EQ(base64Text(""), "");
    EXPECT_EQ(base64Text("f"), "Zg==");
    EXPECT_EQ(base64Text("fo"), "Zm8=");
    EXPECT_EQ(base64Text("foo"), "Zm9v");
    EXPECT_EQ(base64Text("foobar"), "Zm9vYmFy");
    // The length is given because the text ends in a zero byte, which would otherwise cut it
    // short. Bytes above 0x7f also show that they are not taken as negative.
    EXPECT_EQ(base64Text(std::string("\xff\xfe\x00", 3)), "//4A");
}

// The hash the policy names is the page's own inline script, byte for byte,
// as a browser computes it.
TEST(Sha256Digest, ThePagePolicyNamesItsInlineScriptAndStyle) {
    const std::string page(webViewerPage());
    // Returns the text between the first opening tag and the next closing tag, without the tags,
    // since the hash covers only that text.
    const auto inner = [&](const std::string& open, const std::string& close) {
        const auto start = page.find(open) + open.size();
        return page.substr(start, page.find(close, start) - start);
    };
    const auto source = [](const std::string& text) {
        const auto digest = sha256Digest(text);
        // The policy takes Base64 of the 32 raw digest bytes, not of their hex form.
        return "'sha256-" + base64Text(std::string(digest.begin(), digest.end())) + "'";
    };
    EXPECT_EQ(webViewerPageSecurityPolicy(),
              "default-src 'none'; script-src " + source(inner("<script>", "</script>")) + "; style-src " +
                  source(inner("<style>", "</style>")) +
                  "; connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
    // The search starts at the first closing tag, so it finds a second script even if its tag has
    // attributes.
    EXPECT_EQ(page.find("<script", page.find("</script>")), std::string::npos) << "one inline script only";
    EXPECT_EQ(page.find(" style=\""), std::string::npos) << "style attributes need their own hashes";
}

}  // namespace
}  // namespace peakwell
