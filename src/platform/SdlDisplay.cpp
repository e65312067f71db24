#include "platform/SdlDisplay.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zel {

// What XPutImage needs to send rows of the back buffer to the window.
struct TSdlDisplay::TX11Output {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;  // describes the rows; points at them only during a put

    ~TX11Output() {
        if (image) {
            image->data = nullptr;  // not ours
            XDestroyImage(image);
        }
        if (gc) XFreeGC(display, gc);
    }
};

TSdlDisplay::TRenderer TSdlDisplay::DefaultRenderer() {
    if (const char* env = std::getenv("ZEL_RENDERER")) {
        if (std::strcmp(env, "accelerated") == 0) return TRenderer::Accelerated;
        if (std::strcmp(env, "software") == 0) return TRenderer::Software;
    }
    // Measured under Xvfb (no GPU, so OpenGL is Mesa's llvmpipe). A whole
    // engine at 1280x720 and 60 frames a second on a still screen, from the
    // start to its first picture, median of five runs:
    //                     resident  first frame  idle
    //   software            40 MiB        59 ms   under 1 % of a core
    //   accelerated        127 MiB       133 ms   under 1 %
    // (The software figure was before the X11 output sent rows straight
    // from the back buffer: the demo's title is now 31 MiB resident.)
    // The accelerated renderer's extra time and memory are Mesa and LLVM
    // starting (about 50 ms to create the renderer). A bare 1280x720 picture
    // at 40 frames a second, CPU for a full-frame change, 1:1 / 2x window:
    // software 6% / 49%, accelerated 62% / 98%. Frames without changes
    // cost nothing with either (nothing is drawn).
    return TRenderer::Software;
}

TSdlDisplay::TSdlDisplay(SDL_Window* window, TRenderer renderer) : window_(window), wanted_(renderer) {
    // Without this hint SDL backs a window surface with an OpenGL context,
    // which is what drawing in software is chosen to avoid.
    if (renderer == TRenderer::Software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_AddEventWatch(&TSdlDisplay::EventWatch, this);
}

TSdlDisplay::~TSdlDisplay() {
    SDL_DelEventWatch(&TSdlDisplay::EventWatch, this);
    DropRenderer();
}

void TSdlDisplay::DropRenderer() {
    DestroyTexture();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
}

// Runs on the thread that queues the event; only sets flags.
int TSdlDisplay::EventWatch(void* self, SDL_Event* e) {
    auto* d = static_cast<TSdlDisplay*>(self);
    switch (e->type) {
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET: d->OutputLost(); break;
        case SDL_WINDOWEVENT:
            if (d->window_ && e->window.windowID == SDL_GetWindowID(d->window_)) {
                switch (e->window.event) {
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        d->surfaceStale_.store(true);
                        d->RepaintNeeded();
                        break;
                    default: break;
                }
            }
            break;
        default: break;
    }
    return 0;
}

void TSdlDisplay::Fail(const char* call) { LogFailure(std::string(call) + ": " + SDL_GetError(), 0xFFFFFFFFu); }

bool TSdlDisplay::QueryModes(std::vector<TDisplayMode>& modes) {
    if (!window_) return false;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0) display = 0;
    const int n = SDL_GetNumDisplayModes(display);
    if (n < 0) {
        Fail("SDL_GetNumDisplayModes");
        return false;
    }
    auto add = [&](const TDisplayMode& m) {
        for (const TDisplayMode& have : modes)
            if (have.width == m.width && have.height == m.height && have.bitDepth == m.bitDepth) return;
        modes.push_back(m);
    };
    // Full screen is the desktop's, scaled: every size can be shown, and the
    // conversion to the desktop's pixels is ours, so every depth too. The
    // desktop itself reports only 24/32 bits; a real list would make a
    // 16-bit colour setting fail for no reason.
    std::vector<std::pair<int, int>> sizes = {{ScreenWidth(), ScreenHeight()}};
    std::vector<TDisplayMode> real;
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
        real.push_back({m.w, m.h, m.refresh_rate, int32_t(SDL_BITSPERPIXEL(m.format))});
        sizes.emplace_back(m.w, m.h);
    }
    for (const TDisplayMode& m : real) add(m);
    for (const auto& [w, h] : sizes)
        for (int depth : {32, 24, 16, 15}) add({w, h, 0, depth});
    return true;
}

bool WholePixelScale(int outW, int outH, int gameW, int gameH) {
    if (outW <= 0 || outH <= 0 || gameW <= 0 || gameH <= 0) return false;
    // The letterbox scale is the smaller of the two ratios.
    const bool widthBinds = int64_t(outW) * gameH <= int64_t(outH) * gameW;
    return widthBinds ? outW % gameW == 0 : outH % gameH == 0;
}

bool TSdlDisplay::EnsureRenderer() {
    if (renderer_) return true;
    if (wanted_ == TRenderer::Accelerated) {
        // SDL re-creates a window for OpenGL, which can put it back where it
        // was first made: the window stays where it was placed.
        int x = 0, y = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer_) Fail("SDL_CreateRenderer(accelerated)");
        int nowX = 0, nowY = 0;
        SDL_GetWindowPosition(window_, &nowX, &nowY);
        if (nowX != x || nowY != y) SDL_SetWindowPosition(window_, x, y);
    }
    if (!renderer_) {
        // Without this hint SDL backs the window surface with an OpenGL
        // context, which is what the software renderer is chosen to avoid.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) {
        Fail("SDL_CreateRenderer");
        return false;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        Log(std::string("Renderer: ") + (info.name ? info.name : "?"), true);
    }
    return true;
}

void TSdlDisplay::DestroyTexture() {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
}

bool TSdlDisplay::CreateTexture(int width, int height) {
    DestroyTexture();
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture_) {
        Fail("SDL_CreateTexture");
        return false;
    }
    // The back buffer's alpha bytes are not transparency on the screen.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    scaleMode_ = -1;  // chosen at the first present, for the output then
    texWidth_ = width;
    texHeight_ = height;
    ++textureCreations_;
    return true;
}

bool TSdlDisplay::Open(int width, int height, bool) {
    const bool resized = texWidth_ != width || texHeight_ != height;
    texWidth_ = width;
    texHeight_ = height;
    surfaceStale_.store(true);
    if (WindowSurfaceFits()) {
        // Frames go into the window's surface: no renderer for now.
        DropRenderer();
        direct_ = true;
        software_ = true;
        return true;
    }
    direct_ = false;
    if (!EnsureRenderer()) return false;
    if (SDL_RenderSetLogicalSize(renderer_, width, height) != 0) {
        Fail("SDL_RenderSetLogicalSize");
        return false;
    }
    if (!texture_ || resized) return CreateTexture(width, height);
    return true;
}

bool TSdlDisplay::OpenWindowed(int width, int height, int* bitDepth) {
    if (!window_) return false;
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0 && SDL_SetWindowFullscreen(window_, 0) != 0) {
        Fail("SDL_SetWindowFullscreen(window)");
        return false;
    }
    if (!Open(width, height, false)) return false;
    SDL_DisplayMode desktop;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &desktop) == 0)
        *bitDepth = int(SDL_BITSPERPIXEL(desktop.format));
    return true;
}

bool TSdlDisplay::OpenFullScreen(int width, int height, int) {
    if (!window_) return false;
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        Fail("SDL_SetWindowFullscreen(desktop)");
        return false;
    }
    return Open(width, height, true);
}

bool TSdlDisplay::WindowSurfaceFits() const {
    if (!window_ || noSurface_ || wanted_ != TRenderer::Software || texWidth_ <= 0 || texHeight_ <= 0) return false;
    // Drivers without a surface of their own would put a renderer behind it.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "dummy") != 0)) return false;
    int w = 0, h = 0;
#if SDL_VERSION_ATLEAST(2, 26, 0)
    SDL_GetWindowSizeInPixels(window_, &w, &h);
#else
    SDL_GetWindowSize(window_, &w, &h);
#endif
    return w == texWidth_ && h == texHeight_;
}

bool TSdlDisplay::ShowFrame(const uint32_t* pixels, int pitchBytes, const std::vector<TRowSpan>& spans) {
    if (WindowSurfaceFits()) {
        if (!direct_) {
            DropRenderer();
            direct_ = true;
            surfaceStale_.store(true);
        }
        if (ShowInWindowSurface(pixels, pitchBytes, spans)) return true;
        // A surface that cannot be had or does not take our pixels: the
        // renderer shows the picture instead.
        direct_ = false;
        noSurface_ = true;
    }
    bool all = false;
    if (direct_ || !renderer_) {
        direct_ = false;
        if (!EnsureRenderer() || SDL_RenderSetLogicalSize(renderer_, texWidth_, texHeight_) != 0 ||
            !CreateTexture(texWidth_, texHeight_))
            return false;
        all = true;
    }
    return ShowWithRenderer(pixels, pitchBytes, spans, all);
}

bool TSdlDisplay::ShowThroughX11(const uint32_t* pixels, int pitchBytes, const std::vector<TRowSpan>& spans, bool all) {
    if (noX11_) return false;
    if (!x11_) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) {
            noX11_ = true;
            return false;
        }
        auto out = std::make_unique<TX11Output>();
        out->display = info.info.x11.display;
        out->window = info.info.x11.window;
        XWindowAttributes attr;
        if (!XGetWindowAttributes(out->display, out->window, &attr) || !attr.visual ||
            (attr.visual->c_class != TrueColor && attr.visual->c_class != DirectColor) ||
            (attr.depth != 24 && attr.depth != 32) || attr.visual->red_mask != 0xFF0000 ||
            attr.visual->green_mask != 0xFF00 || attr.visual->blue_mask != 0xFF) {
            noX11_ = true;
            return false;
        }
        out->image = XCreateImage(out->display, attr.visual, unsigned(attr.depth), ZPixmap, 0, nullptr,
                                  unsigned(texWidth_), unsigned(texHeight_), 32, pitchBytes);
        if (!out->image || out->image->bits_per_pixel != 32) {
            noX11_ = true;
            return false;
        }
        // Our pixels are in the machine's order; Xlib swaps for a server
        // of the other order.
        const uint16_t probe = 1;
        out->image->byte_order = *reinterpret_cast<const uint8_t*>(&probe) == 1 ? LSBFirst : MSBFirst;
        out->gc = XCreateGC(out->display, out->window, 0, nullptr);
        if (!out->gc) {
            noX11_ = true;
            return false;
        }
        x11_ = std::move(out);
        all = true;
    }
    TX11Output& x = *x11_;
    if (x.image->width != texWidth_ || x.image->height != texHeight_ || x.image->bytes_per_line != pitchBytes) {
        x11_.reset();  // the picture's size changed: described again
        return ShowThroughX11(pixels, pitchBytes, spans, true);
    }
    // Xlib has sent (or copied) the rows when XPutImage returns.
    x.image->data = const_cast<char*>(reinterpret_cast<const char*>(pixels));
    auto put = [&](int top, int bottom) {
        XPutImage(x.display, x.window, x.gc, x.image, 0, top, 0, top, unsigned(texWidth_), unsigned(bottom - top));
        uploadedRows_ += bottom - top;
        ++uploadCalls_;
    };
    if (all || spans.empty()) put(0, texHeight_);
    else
        for (const TRowSpan& s : spans) put(s.top, s.bottom);
    x.image->data = nullptr;
    XFlush(x.display);
    ++framesShown_;
    return true;
}

bool TSdlDisplay::ShowInWindowSurface(const uint32_t* pixels, int pitchBytes, const std::vector<TRowSpan>& spans) {
    if (!noX11_) {
        const bool all = surfaceStale_.exchange(false);
        if (ShowThroughX11(pixels, pitchBytes, spans, all)) return true;
        if (all) surfaceStale_.store(true);
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->w != texWidth_ || surface->h != texHeight_) return false;
    // Ours is ARGB8888; a 32-bit surface of the same layout (the alpha byte
    // unused) takes the rows as they are.
    const uint32_t format = surface->format ? surface->format->format : 0;
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) return false;
    const bool all = surfaceStale_.exchange(false) || surface != lastSurface_;
    lastSurface_ = surface;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    const auto* base = reinterpret_cast<const uint8_t*>(pixels);
    auto* dest = static_cast<uint8_t*>(surface->pixels);
    const size_t rowBytes = size_t(texWidth_) * 4;
    rects_.clear();
    auto copy = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            std::memcpy(dest + ptrdiff_t(surface->pitch) * y, base + ptrdiff_t(pitchBytes) * y, rowBytes);
        rects_.push_back(SDL_Rect{0, top, texWidth_, bottom - top});
        uploadedRows_ += bottom - top;
        ++uploadCalls_;
    };
    if (all) copy(0, texHeight_);
    else
        for (const TRowSpan& s : spans) copy(s.top, s.bottom);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // Nothing changed (a repaint of the same surface): the window system is
    // given the whole picture again.
    const int sent = rects_.empty() ? SDL_UpdateWindowSurface(window_)
                                    : SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
    if (sent != 0) {
        Fail("SDL_UpdateWindowSurface");
        return false;
    }
    ++framesShown_;
    return true;
}

bool TSdlDisplay::ShowWithRenderer(const uint32_t* pixels, int pitchBytes, const std::vector<TRowSpan>& spans,
                                   bool all) {
    if (!renderer_ || !texture_) return false;
    const auto* base = reinterpret_cast<const uint8_t*>(pixels);
    const TRowSpan whole{0, texHeight_};
    const TRowSpan* first = all ? &whole : spans.data();
    const size_t count = all ? 1 : spans.size();
    for (const TRowSpan& s : std::span(first, count)) {
        const SDL_Rect r{0, s.top, texWidth_, s.bottom - s.top};
        if (SDL_UpdateTexture(texture_, &r, base + ptrdiff_t(pitchBytes) * s.top, pitchBytes) != 0) {
            Fail("SDL_UpdateTexture");
            return false;
        }
        uploadedRows_ += s.bottom - s.top;
        ++uploadCalls_;
    }
    int outW = 0, outH = 0;
    if (SDL_GetRendererOutputSize(renderer_, &outW, &outH) == 0) {
        const int mode =
            WholePixelScale(outW, outH, texWidth_, texHeight_) ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
        if (mode != scaleMode_) {
            SDL_SetTextureScaleMode(texture_, static_cast<SDL_ScaleMode>(mode));
            scaleMode_ = mode;
        }
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) {
        Fail("SDL_RenderCopy");
        return false;
    }
    SDL_RenderPresent(renderer_);
    ++framesShown_;
    return true;
}

bool TSdlDisplay::RecreateOutput() {
    const int w = texWidth_ > 0 ? texWidth_ : ScreenWidth();
    const int h = texHeight_ > 0 ? texHeight_ : ScreenHeight();
    surfaceStale_.store(true);
    if (direct_ || !renderer_) return Open(w, h, IsFullScreen());
    if (renderer_ && CreateTexture(w, h)) return true;
    // The renderer itself is unusable: start again from a new one.
    DestroyTexture();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    return Open(w, h, IsFullScreen());
}

}  // namespace zel
