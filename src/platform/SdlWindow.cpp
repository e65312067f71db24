#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include "base/Sjis.h"
#include "platform/Window.h"
#include <X11/Xlib.h>

namespace zel {

namespace {

// SDL keys to the virtual-key codes the engine's input uses.
int32_t VirtualKey(const SDL_Keysym& k) {
    const SDL_Keycode c = k.sym;
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if (c >= '0' && c <= '9') return c;
    if (c >= SDLK_F1 && c <= SDLK_F12) return 112 + (c - SDLK_F1);
    switch (c) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return 13;
        case SDLK_ESCAPE: return 27;
        case SDLK_SPACE: return 32;
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return 9;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return 16;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return 17;
        case SDLK_LALT:
        case SDLK_RALT: return 18;
        case SDLK_PAGEUP: return 33;
        case SDLK_PAGEDOWN: return 34;
        case SDLK_END: return 35;
        case SDLK_HOME: return 36;
        case SDLK_LEFT: return 37;
        case SDLK_UP: return 38;
        case SDLK_RIGHT: return 39;
        case SDLK_DOWN: return 40;
        case SDLK_INSERT: return 45;
        case SDLK_DELETE: return 46;
        case SDLK_LGUI: return 91;
        case SDLK_RGUI: return 92;
        case SDLK_APPLICATION: return 93;
        default: return 0;
    }
}

}  // namespace

std::unique_ptr<TSdlWindow> TSdlWindow::Create(std::string* err) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (err) *err = SDL_GetError();
        return nullptr;
    }
    SDL_Window* w = SDL_CreateWindow("Untitle", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600,
                                     SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w) {
        if (err) *err = SDL_GetError();
        return nullptr;
    }
    return std::unique_ptr<TSdlWindow>(new TSdlWindow(w));
}

TSdlWindow::TSdlWindow(SDL_Window* w) : window_(w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
        xDisplay_ = info.info.x11.display;
        xFd_ = ConnectionNumber(info.info.x11.display);
    }
}

// Gathering events costs SDL a round of calls into the window system, the
// device monitor and more, every frame, even when nothing happened. On X11
// window event arrives through one connection: while it has nothing to read
// and Xlib holds nothing already read, there is nothing to gather. A full
// pump still runs every frame while a pad is open (pads do not speak through
// X) and otherwise at least four times a second (device hot-plugging, the
// screen saver, focus timers, an input method's bus).
bool TSdlWindow::NeedsPump() {
    if (!xDisplay_ || xFd_ < 0) return true;
    const uint64_t now = SDL_GetTicks64();
    if (now - lastPumpMs_ >= 250 || SDL_NumJoysticks() > 0) return true;
    if (XEventsQueued(static_cast<Display*>(xDisplay_), QueuedAlready) > 0) return true;
    pollfd p{xFd_, POLLIN, 0};
    return ::poll(&p, 1, 0) != 0;
}

int TSdlWindow::WaitForEvents(uint32_t ms) {
    if (!xDisplay_ || xFd_ < 0 || SDL_NumJoysticks() > 0) return -1;
    Display* d = static_cast<Display*>(xDisplay_);
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || XEventsQueued(d, QueuedAlready) > 0) return 1;
    // Whatever the frame asked of the server goes out before the sleep.
    XFlush(d);
    pollfd p{xFd_, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(ms));
    return r == 0 ? 0 : 1;
}

TSdlWindow::~TSdlWindow() {
    if (window_) SDL_DestroyWindow(window_);
}

void TSdlWindow::SetCaption(const std::string& c) {
    // The frame loop sets it every second; the window system hears of changes only.
    if (c == caption_ && !caption_.empty()) return;
    caption_ = c;
    SDL_SetWindowTitle(window_, SjisToUtf8(c).c_str());
}

void TSdlWindow::SetIcon(const std::vector<uint32_t>& argb, int width, int height) {
    if (width <= 0 || height <= 0 || argb.size() != size_t(width) * size_t(height)) return;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb.data()), width, height, 32,
                                                        width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    SDL_SetWindowIcon(window_, s);  // SDL keeps its own copy
    SDL_FreeSurface(s);
}

void TSdlWindow::SetClientSize(int w, int h) { SDL_SetWindowSize(window_, w, h); }

void TSdlWindow::CentreOnDesktop() { SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED); }

void TSdlWindow::Show() {
    SDL_ShowWindow(window_);
    showing_ = true;
}

void TSdlWindow::Close() {
    SDL_HideWindow(window_);
    showing_ = false;
}

bool TSdlWindow::IsActive() const { return showing_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

bool TSdlWindow::IsMinimized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }

void TSdlWindow::Minimize() { SDL_MinimizeWindow(window_); }

void TSdlWindow::Hide() {
    SDL_HideWindow(window_);
    showing_ = false;
}

void TSdlWindow::Restore() { SDL_RestoreWindow(window_); }

void TSdlWindow::Raise() {
    if (IsMinimized()) SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
}

void TSdlWindow::PollEvents(std::vector<TWindowEvent>& out) {
    SDL_Event e;
    // Closing the only window brings both a window-close event and SDL_QUIT:
    // one request, asked once.
    bool closeAsked = false;
    auto close = [&] {
        if (!closeAsked) out.push_back({TWindowEvent::Close});
        closeAsked = true;
    };
    // One pump a call: SDL_PollEvent would ask the window system again for
    // every event it hands out, and once more for the empty queue.
    if (NeedsPump()) {
        SDL_PumpEvents();
        lastPumpMs_ = SDL_GetTicks64();
        ++fullPumps_;
    }
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        ++events_;
        if (rawEvents) rawEvents(e);
        switch (e.type) {
            case SDL_QUIT: close(); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: close(); break;
                    case SDL_WINDOWEVENT_EXPOSED: out.push_back({TWindowEvent::Paint}); break;
                    case SDL_WINDOWEVENT_MINIMIZED: out.push_back({TWindowEvent::Minimized}); break;
                    case SDL_WINDOWEVENT_RESTORED: out.push_back({TWindowEvent::Restored}); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back({TWindowEvent::FocusGained}); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back({TWindowEvent::FocusLost}); break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const int32_t vk = VirtualKey(e.key.keysym);
                if (vk) out.push_back({e.type == SDL_KEYDOWN ? TWindowEvent::KeyDown : TWindowEvent::KeyUp, vk});
                break;
            }
            case SDL_MOUSEMOTION: out.push_back({TWindowEvent::MouseMove, 0, e.motion.x, e.motion.y}); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT)
                    out.push_back({e.type == SDL_MOUSEBUTTONDOWN ? TWindowEvent::MouseDown : TWindowEvent::MouseUp,
                                   e.button.button == SDL_BUTTON_LEFT ? 0 : 1, e.button.x, e.button.y});
                break;
            case SDL_MOUSEWHEEL: out.push_back({TWindowEvent::Wheel, e.wheel.y}); break;
            default: break;
        }
    }
}

}  // namespace zel
