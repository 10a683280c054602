// The Orders mode's command routing at idle and when a menu opens.
// Goal: an update pass over every command of menu 821 and toolbar 820 through the frame's route
// (tools bar, view, the four pages from the current one, then the frame and the document) costs a
// modest multiple of calling the answering handlers directly (counter route_vs_direct). Sizes: the
// mode's command list once, 4 and 16 times over (menus of that many commands). The job file is
// made in a temporary folder, deleted at the end.
#include "controls/options/options.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "filestore/filestore.h"
#include "orders/ordersframe.h"
#include "orders/ordersmenus.h"
#include "orders/ordersstart.h"
#include "orders/ordersview.h"
#include "platform/ui/window/cmdrouter.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Every command of the menu (popups at any depth) and the toolbar.
void collect(const ui::MenuItems &items, std::vector<UINT> &ids)
{
    for (const ui::MenuItem &item : items) {
        if (item.isPopup)
            collect(item.popup, ids);
        else if (item.id)
            ids.push_back(item.id);
    }
}

std::vector<UINT> modeCommands()
{
    std::vector<UINT> ids;
    collect(OrdersMenu(), ids);
    for (UINT id : OrdersToolBarCommands())
        if (id)
            ids.push_back(id);
    return ids;
}

// A page that answers the update of every fourth command while active and passes it on otherwise.
class SharePage : public COrdersView::CPage {
public:
    SharePage(COrdersView *view, int tab, const std::vector<UINT> &ids) : CPage(view)
    {
        for (std::size_t i = tab; i < ids.size(); i += COrdersView::kPageCount)
            OnUpdate(ids[i], [this](ui::CmdUI &cmd) {
                if (IsActive())
                    cmd.Enable(true);
                else
                    cmd.ContinueRouting();
            });
    }
};

void BM_OrdersUpdatePass(benchmark::State &state)
{
    bench::app();
    StartFileStore();
    StartOrders();
    QTemporaryDir dir;
    const CString savedPath = GetOptions().FilesPath;
    GetOptions().FilesPath = CString(dir.path() + '/');
    const std::vector<UINT> commands = modeCommands();
    COrdersView::PageMaker makers[COrdersView::kPageCount];
    for (int tab = 0; tab < COrdersView::kPageCount; ++tab)
        makers[tab] = COrdersView::RegisterPage(
            tab, [tab, &commands](COrdersView *view) { return new SharePage(view, tab, commands); });
    {
        CTheDocument document(2);
        if (!document.CreateJob(CString(dir.filePath(QStringLiteral("bench.gqv"))), 0, {}, false)) {
            state.SkipWithError("no job");
            return;
        }
        ui::FrameWnd main;
        COrdersFrame *frame = COrdersFrame::Make(&document, &main);
        if (!frame) {
            state.SkipWithError("no frame");
            return;
        }
        main.setCentralWidget(frame);
        frame->ActivateMode();
        frame->GetView()->SelectPage(1);

        std::vector<UINT> ids;
        for (int copy = 0; copy < state.range(0); ++copy)
            ids.insert(ids.end(), commands.begin(), commands.end());
        // The peer: each command's answer from a handler called directly.
        const std::function<void(ui::CmdUI &)> answer = [](ui::CmdUI &cmd) { cmd.Enable(true); };

        double routed = 0, direct = 0;
        int enabled = 0;
        for (auto _ : state) {
            auto start = bench::Clock::now();
            enabled = 0;
            for (UINT id : ids) {
                ui::CmdUI cmd(id);
                ui::UpdateCommand(*frame, cmd);
                enabled += cmd.enabled;
            }
            routed += bench::Seconds(start);
            start = bench::Clock::now();
            int answered = 0;
            for (UINT id : ids) {
                ui::CmdUI cmd(id);
                answer(cmd);
                answered += cmd.enabled;
            }
            direct += bench::Seconds(start);
            benchmark::DoNotOptimize(answered);
        }
        // The current page's share and the document's file commands at least are enabled.
        if (enabled < int(ids.size()) / COrdersView::kPageCount)
            state.SkipWithError("the route answered too few commands");
        state.counters["route_vs_direct"] = direct > 0 ? routed / direct : 0;
        state.counters["commands"] = double(ids.size());
    }
    for (int tab = 0; tab < COrdersView::kPageCount; ++tab)
        COrdersView::RegisterPage(tab, makers[tab]);
    GetOptions().FilesPath = savedPath;
}
BENCHMARK(BM_OrdersUpdatePass)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace
