// The web host, the page's glue: the browser runs the frames (one per animation
// frame) and tells when the page is hidden; the page script calls in for the
// report and when it covers the game; the stored files live in memory and the
// page copies them to IndexedDB. Under node (headless) the plain loop runs.

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <nlohmann/json.hpp>

#include "platform/app/engine.h"
#include "platform/app/host.h"
#include "platform/services/log.h"

namespace platform {

namespace {
// The engine a page runs, for the page's own calls (blastline_report).
Engine* g_pageEngine = nullptr;
}  // namespace

struct HostLoop {
    static void PageFrame(void* engine) {
        auto& e = *static_cast<Engine*>(engine);
        if (e.pageHidden_ || e.pageCovered_) return;
        if (e.QuitRequested() || (e.config_.frames >= 0 && e.world_->Time().FrameCount() >= e.config_.frames)) {
            emscripten_cancel_main_loop();
            e.Quit();
            host::PersistStoredFiles();
            EM_ASM({
                if (Module['onGameQuit']) Module['onGameQuit']();
            });
            return;
        }
        e.Step();
        if (e.world_->Time().FrameCount() == 1) {
            // The first frame is on the screen: the page takes its loading screen away.
            EM_ASM({
                if (Module['onFirstFrame']) Module['onFirstFrame']();
            });
        }
    }

    static int RunInPage(Engine& e) {
        g_pageEngine = &e;
        emscripten_set_visibilitychange_callback(
            &e, EM_FALSE, [](int, const EmscriptenVisibilityChangeEvent* ev, void* user) -> EM_BOOL {
                static_cast<Engine*>(user)->SetPageHidden(ev->hidden != 0);
                return EM_FALSE;
            });
        e.lastWall_ = Engine::NowSeconds();
        // The browser calls PageFrame once an animation frame, after this returns and
        // main() with it. Not emscripten's simulated endless loop: that leaves main()
        // by an unwind which, with the browser's own wasm exceptions, runs the
        // destructors of main()'s stack, the engine's among them.
        e.playsAfterRun_ = true;
        emscripten_set_main_loop_arg(PageFrame, &e, 0, EM_FALSE);
        return e.exitCode_;
    }
};

int Engine::Run() { return virtualClock_ ? RunLoop() : HostLoop::RunInPage(*this); }

// The --report json object of the running page, as JSON text (valid until the next call).
extern "C" EMSCRIPTEN_KEEPALIVE const char* blastline_report() {
    static std::string text;
    text = g_pageEngine ? g_pageEngine->Report().dump() : "null";
    return text.c_str();
}

// The page covers the game (a phone held sideways): it waits, silent, as when hidden.
extern "C" EMSCRIPTEN_KEEPALIVE void blastline_set_covered(int covered) {
    if (g_pageEngine) g_pageEngine->SetPageCovered(covered != 0);
}

namespace host {

// The page mounts its IndexedDB here before the game starts.
std::filesystem::path UserDataFolder() { return "/blastline"; }

// clang-format off
EM_JS(void, blastline_persist, (), {
    if (Module['blastlineSync']) Module['blastlineSync']();
});
// clang-format on
void PersistStoredFiles() { blastline_persist(); }

void TellPlayer(const std::string& text, bool) { Log::Error(text); }

void ReturnFreeMemory() {}  // a wasm heap only grows: nothing to hand back

}  // namespace host
}  // namespace platform
