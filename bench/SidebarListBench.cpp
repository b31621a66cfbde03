/*
 * Measures the sidebar's tab list over a synthetic nested session of 5000 tabs in three cases:
 * building and painting it fresh, scrolling one screen per frame, and rebuilding after a poll that
 * changes nothing. Each benchmark builds a ListBench, which hands nestedSession's windows to the
 * mock store and polls once. It then asks ListBench for a list sized 280 by 800 and already laid
 * out. The unchanged-poll case marks itself as failed if the rebuild emits any model signal.
 */
#include "NoNetwork.h"
#include "Ondrake/Sidebar/SidebarEnvironment.h"
#include "Ondrake/Sidebar/SidebarTabList.h"
#include "StorePlatform.h"
#include "WidgetApplication.h"

#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

using namespace ondrake;

namespace {

// `tabs` tabs over three windows, nested up to three levels: every fourth tab a root, the next
// its child, the two after that grandchildren.
std::vector<SafariWindow> nestedSession(std::int64_t tabs) {
    std::vector<SafariWindow> windows;
    // Three windows with ids 10 to 12 and indexes 1 to 3; only the first is frontmost.
    for (std::int64_t w = 0; w < 3; ++w) windows.push_back(SafariWindow{10 + w, w + 1, w == 0, {}, {}});
    for (std::int64_t i = 0; i < tabs; ++i) {
        // Tabs are dealt round-robin, so n is the tab's position within its own window, not the
        // global i.
        SafariWindow &window = windows[std::size_t(i % 3)];
        const auto n = std::int64_t(window.tabs.size());
        std::optional<QString> parent;
        // Within each block of four, position 1 is the child of position 0.
        if (n % 4 == 1) parent = window.tabs[std::size_t(n - 1)].id;
        // Positions 2 and 3 hang under position 1, the block's child. For n=6: 6 - 2 + 1 = 5, and
        // tab 5 is itself the child of tab 4, which makes tab 6 a grandchild.
        if (n % 4 >= 2) parent = window.tabs[std::size_t(n - n % 4 + 1)].id;
        // The tab's index is its 1-based position in the window, and URLs cycle over 97 hosts.
        window.tabs.push_back(SafariTab{QStringLiteral("tab-%1").arg(i), window.safariID, n + 1,
                                        QStringLiteral("Page %1 of a long session").arg(i),
                                        QUrl(QStringLiteral("https://site%1.example/page?id=%2").arg(i % 97).arg(i)),
                                        i == 0, parent});
    }
    return windows;
}

struct ListBench : bench::WithWidgetApplication, test::MockBrowserStore {
    // The store shows all windows and polls once, so every list built afterwards starts from the
    // loaded session.
    explicit ListBench(std::int64_t tabs) : MockBrowserStore(nestedSession(tabs), std::make_shared<test::NoNetwork>()) {
        showAllWindows();
        poll();
    }
    std::unique_ptr<SidebarTabList> makeList() {
        auto list = std::make_unique<SidebarTabList>(*store, environment);
        list->resize(280, 800);
        list->show();
        // Forcing the layout here means the first render and the scroll bar's maximum already
        // cover every row.
        list->doItemsLayout();
        return list;
    }

    SidebarEnvironment environment;
};

// Opening the sidebar: the row model built from the store and the first screenful painted.
void BM_TabListBuildAndPaint(benchmark::State &state) {
    ListBench bench(state.range(0));
    QImage frame(280, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto list = bench.makeList();
        list->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
        // The list is destroyed outside the timed region, so only building and painting are
        // measured.
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TabListBuildAndPaint)->ArgNames({"tabs"})->Arg(5000)->Unit(benchmark::kMillisecond);

// One frame of scrolling: the list moved on by a screen and the new screenful painted.
void BM_TabListScrollOneScreen(benchmark::State &state) {
    ListBench bench(state.range(0));
    auto list = bench.makeList();
    QImage frame(280, 800, QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = list->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + list->viewport()->height();
        // Past the end, the list jumps back to the top. Every turn therefore still moves the view
        // and paints a different screenful.
        bar->setValue(next > bar->maximum() ? 0 : next);
        list->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    // The scroll range expressed in viewport heights, roughly how many screens the list spans.
    state.counters["screens"] = double(bar->maximum()) / list->viewport()->height();
}
BENCHMARK(BM_TabListScrollOneScreen)->ArgNames({"tabs"})->Arg(5000)->Unit(benchmark::kMillisecond);

// A poll that finds nothing new: the list looks again and tells its view nothing.
void BM_TabListUnchangedPoll(benchmark::State &state) {
    ListBench bench(state.range(0));
    auto list = bench.makeList();
    auto &model = list->rowModel();
    int signalled = 0;
    const auto count = [&] { ++signalled; };
    QObject::connect(&model, &QAbstractItemModel::modelReset, count);
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, count);
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, count);
    QObject::connect(&model, &QAbstractItemModel::dataChanged, count);
    QObject::connect(&model, &QAbstractItemModel::layoutChanged, count);
    for (auto _ : state) {
        state.PauseTiming();
        // Only the rebuild is timed; the poll itself is excluded.
        bench.poll();
        state.ResumeTiming();
        list->rebuild();
    }
    state.counters["model_signals"] = signalled;
    // Any signal counted over the run fails the benchmark, because a poll that brings nothing new
    // must leave the view untouched.
    if (signalled != 0) state.SkipWithError("an unchanged poll signalled the view");
}
BENCHMARK(BM_TabListUnchangedPoll)->ArgNames({"tabs"})->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
