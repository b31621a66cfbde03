/*
 * Builds a reproducible corpus of benchmark tabs, with a matching record per tab and 20 groups,
 * all drawn from one mt19937 seeded with a constant. The constructor makes the groups first so
 * that records can draw group ids from them. It then generates each tab's host, title, URL and
 * record fields from the same generator in a fixed sequence. Adding or reordering a draw therefore
 * changes every tab after it. lookup() returns a function that reads records by session id and
 * captures this, so the corpus must outlive it.
 */
#pragma once

#include "Browser/BrowserURL.h"
#include "Browser/SafariTab.h"
#include "Ondrake/Model/TabGroup.h"
#include "Ondrake/Model/TabRecord.h"
#include "Store/TabRecordLookup.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <random>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ondrake::bench {

// The harness's own hash of texts, the same at every commit compared: Qt's string hash would
// leave the processor's vector state to slow the code measured after it.
struct CorpusKeyHash {
    std::size_t operator()(const QString &text) const {
        // The hash covers the UTF-16 code units, and size() counts code units, not characters.
        return std::hash<std::u16string_view>{}(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size())));
    }
};

// A long, mixed session as the sidebar would list it: tabs of a few hundred sites with Latin
// titles (dashes, accents) and some CJK ones, about half of them in one of 20 groups, some with
// text metadata, created over the last two months. The same every run.
struct TabCorpus {
    std::vector<SafariTab> tabs;
    std::unordered_map<QString, TabRecord, CorpusKeyHash> records;  // by session id
    std::map<TabGroupID, TabGroup> groups;
    // A fixed clock keeps the creation dates identical across runs.
    QDateTime now = QDateTime(QDate(2026, 3, 18), QTime(15, 0), Qt::UTC);

    explicit TabCorpus(std::int64_t count) {
        std::mt19937 random(20260318);
        // The modulo pick assumes a non-empty list.
        const auto pick = [&](const QStringList &list) { return list[int(random() % std::uint32_t(list.size()))]; };
        const QStringList words{"Release", "notes", "Kubernetes", "deployment", "guide", "Café", "menu", "weather",
                                "forecast", "pull", "request", "review", "issue", "tracker", "design", "Über",
                                "uns", "recipe", "pasta", "invoice", "budget", "quarterly", "report", "news",
                                "football", "results", "travel", "booking", "hotel", "documentation"};
        const QStringList cjk{"東京の天気予報", "ニュース速報", "料理のレシピ", "旅行の予約"};
        const QStringList sites{"github", "docs", "news", "mail", "wiki", "shop", "maps", "blog", "forum", "cloud"};
        const QStringList tlds{"com", "org", "example", "de", "io"};
        const QStringList groupNames{"Work", "Reading", "Travel", "Recipes", "Research", "Shopping", "Finance",
                                     "Sport", "News", "Projects"};

        for (int g = 0; g < 20; ++g) {
            TabGroup group;
            // Groups 10 to 19 reuse the ten names with a " 2" suffix; for example, g=13 gives
            // "Recipes 2". Because 7 and 20 share no factor, (g*7)%20 hits each of 0 to 19 exactly
            // once, so sort indexes never repeat.
            group.name = groupNames[g % groupNames.size()] + (g >= groupNames.size() ? QStringLiteral(" 2") : QString());
            group.sortIndex = (g * 7) % 20;
            group.createdAt = now;
            groups.emplace(group.id, group);
        }
        std::vector<TabGroupID> groupIDs;
        // The ids are collected in the map's key order, not in creation order.
        for (const auto &[id, group] : groups) groupIDs.push_back(id);

        for (std::int64_t i = 0; i < count; ++i) {
            const QString host = QStringLiteral("%1%2.%3").arg(pick(sites)).arg(random() % 40).arg(pick(tlds));
            QString title;
            // About one title in twenty is a CJK phrase followed by the host.
            if (random() % 20 == 0) {
                title = pick(cjk) + QStringLiteral(" | ") + host;
            } else {
                title = pick(words) + u' ' + pick(words) + QStringLiteral(" — ") + pick(words) + u' ' + pick(words);
            }
            const QString url = QStringLiteral("https://%1%2/%3/%4?id=%5")
                                    .arg(random() % 3 == 0 ? QStringLiteral("www.") : QString(), host,
                                         pick(words).toLower(), pick(words).toLower())
                                    .arg(i);

            SafariTab tab;
            tab.id = QStringLiteral("tab-%1").arg(i + 1);
            // Tabs go round-robin over windows 100 to 104, with index as the position within the
            // window. For example, i=7 lands in window 102 at index 2.
            tab.windowID = 100 + i % 5;
            tab.index = i / 5 + 1;
            tab.title = title;
            tab.url = parseURL(url);
            tabs.push_back(tab);

            TabRecord record;
            record.sessionTabID = tab.id;
            record.url = url;
            record.title = title;
            // Creation times fall within the 60 days before now.
            record.createdAt = now.addSecs(-std::int64_t(random() % (60 * 86400)));
            // About half the records get a group, a third get a note and a fifth a visit count,
            // each drawn independently.
            if (random() % 2 == 0) record.groupID = groupIDs[random() % groupIDs.size()];
            if (random() % 3 == 0) record.metadata.emplace(QStringLiteral("note"), pick(words) + u' ' + pick(words));
            if (random() % 5 == 0) record.metadata.emplace(QStringLiteral("visits"), std::int64_t(random() % 100));
            // Tab ids are unique, so each insert adds a new key.
            records.insert_or_assign(tab.id, record);
        }
    }

    TabRecordLookup lookup() const {
        // Returns nullptr for an id the corpus never generated.
        return [this](const QString &id) {
            const auto it = records.find(id);
            return it == records.end() ? nullptr : &it->second;
        };
    }
};

}  // namespace ondrake::bench
