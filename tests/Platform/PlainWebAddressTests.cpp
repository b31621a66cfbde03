#include "Platform/PlainWebAddress.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace ondrake;

namespace {

// Wherever the plain reading answers, the strict parser must agree with it: the text is valid,
// its host is the one read, and a canonical text is what the parser writes back. Texts are
// stitched from the parts where the two could part ways: schemes, ports, user info, numbers,
// international and encoded labels, escapes, and characters a strict parse refuses.
TEST(PlainWebAddress, AgreesWithTheStrictParserWhereverItAnswers) {
    const std::vector<QString> schemes{"http://", "https://", "HTTPS://", "hTtP://", "http:/", "https:", "ftp://", "about:", ""};
    const std::vector<QString> labels{"www", "WWW", "news", "Example", "a", "com", "0x7f", "127", "1", "xn--bcher-kva", "xn--99",
                                      "XN--a", "Bücher", "-a", "a-", "a-b", "a_b", "", "x" + QString(63, 'y'), "user@h", "h:80",
                                      "h:", "[::1]", "%41"};
    const std::vector<QString> rests{"", "/", "/a/b", "?q=1&r=2", "#f", "#f#g", "/%7e", "/%7E", "/%zz", "/%4", "/a b", "/é", "/[x]",
                                     "/a|b", "/'!$()*+,;=:@", "/a\"b", "?#", "/a\\b", "/{x}", "/^", "/`", "/%", "/a/../b"};
    std::mt19937 random(20261213);
    const auto pick = [&](const std::vector<QString> &from) { return from[random() % from.size()]; };
    int read = 0, canonical = 0;
    for (int round = 0; round < 40000; ++round) {
        QString text = pick(schemes);
        const auto labelCount = 1 + random() % 4;
        for (unsigned i = 0; i < labelCount; ++i) text += (i ? "." : "") + pick(labels);
        for (auto parts = random() % 3; parts > 0; --parts) text += pick(rests);
        const auto plain = plainWebAddress(text);
        if (!plain) continue;
        ++read;
        const QUrl url(text, QUrl::StrictMode);
        ASSERT_TRUE(url.isValid()) << text.toStdString();
        ASSERT_EQ(url.host(QUrl::FullyEncoded), plain->host.toString().toLower()) << text.toStdString();
        if (!plain->canonical) continue;
        ++canonical;
        ASSERT_EQ(url.toString(QUrl::FullyEncoded), text);
    }
    // Both answers must come often enough for the check to mean something.
    EXPECT_GT(read, 1000);
    EXPECT_GT(canonical, 200);
}

}  // namespace
