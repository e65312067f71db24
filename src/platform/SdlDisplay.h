// The display on an SDL2 window. The device's back buffer stays in ordinary
// memory; each present uploads only the rows that changed into a streaming
// ARGB8888 texture (SDL_UpdateTexture; a locked texture is write-only, so
// it cannot be the back buffer) and draws the texture scaled to the window
// with black bars where the aspect ratios differ. Full screen is the
// desktop's full screen: no mode switch, the same scaling.
//
// Two renderers are offered. The software renderer (with framebuffer
// acceleration off, so SDL does not bring up OpenGL behind it) keeps the
// process small and costs nothing when idle; the accelerated renderer
// scales on the GPU. See DefaultRenderer for which one is used.
//
// With the software renderer and a window of exactly the game's size (the
// usual windowed game on X11), there is nothing to scale: only the changed
// rows are sent to the window system, on X11 straight from the back buffer
// (XPutImage), elsewhere through the window's own surface. No renderer, no
// texture and (on X11) no window surface exist then, which saves one or two
// whole screens of memory and a full-window copy per changed frame. When the
// window's size differs (full screen, a scaled desktop, a resized window)
// the renderer takes over, and gives way again when the sizes agree.
//
// High-DPI screens: the window asks for device pixels (SDL_WINDOW_ALLOW_HIGHDPI),
// so on a scaled desktop the game is drawn at the screen's own resolution.
// Where one game pixel covers a whole number of device pixels (scale 1, 2,
// 3 ...) the texture is scaled with nearest-neighbour sampling and stays
// crisp; at a fractional scale (1.5) it is filtered, letterboxed as always.
//
// A render-device or render-target reset (reported by SDL as an event) makes
// the next present re-create the texture and upload every row.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/DisplayDevice.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Rect;
union SDL_Event;

namespace zel {

// True when the game, letterboxed into an output of outW x outH device
// pixels, is scaled by a whole number.
bool WholePixelScale(int outW, int outH, int gameW, int gameH);

class TSdlDisplay final : public TDDDD7 {
public:
    enum class TRenderer { Software, Accelerated };
    // ZEL_RENDERER=software|accelerated in the environment, else the default.
    static TRenderer DefaultRenderer();

    // The window must outlive the display. SDL video must be initialised.
    explicit TSdlDisplay(SDL_Window* window, TRenderer renderer = DefaultRenderer());
    ~TSdlDisplay() override;

    // What the output did, for tests and measurements.
    int64_t UploadedRows() const { return uploadedRows_; }
    int UploadCalls() const { return uploadCalls_; }
    int TextureCreations() const { return textureCreations_; }
    int FramesShown() const { return framesShown_; }
    bool SoftwareRenderer() const { return software_; }
    // True while frames go straight into the window's surface.
    bool DrawsIntoWindowSurface() const { return direct_; }
    // True once rows went to an X11 window straight from the back buffer.
    bool SendsRowsToX11() const { return x11_ != nullptr; }

protected:
    bool QueryModes(std::vector<TDisplayMode>& modes) override;
    bool OpenWindowed(int width, int height, int* bitDepth) override;
    bool OpenFullScreen(int width, int height, int bitDepth) override;
    bool ShowFrame(const uint32_t* pixels, int pitchBytes, const std::vector<TRowSpan>& spans) override;
    bool RecreateOutput() override;

private:
    static int EventWatch(void* self, SDL_Event* event);
    bool EnsureRenderer();
    bool CreateTexture(int width, int height);
    void DestroyTexture();
    bool Open(int width, int height, bool fullScreen);
    void Fail(const char* call);
    // Whether the window's surface can show the picture 1:1 now.
    bool WindowSurfaceFits() const;
    void DropRenderer();
    bool ShowInWindowSurface(const uint32_t* pixels, int pitchBytes, const std::vector<TRowSpan>& spans);
    // False when the window is not an X11 one or its visual is not 32-bit
    // XRGB (then the window's surface is used).
    bool ShowThroughX11(const uint32_t* pixels, int pitchBytes, const std::vector<TRowSpan>& spans, bool all);
    bool ShowWithRenderer(const uint32_t* pixels, int pitchBytes, const std::vector<TRowSpan>& spans, bool all);

    SDL_Window* window_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    TRenderer wanted_;
    bool software_ = false;
    int texWidth_ = 0, texHeight_ = 0;
    int scaleMode_ = -1;   // the texture's SDL_ScaleMode; -1 not chosen yet
    bool direct_ = false;  // frames go into the window's surface
    // The window surface's content is gone (exposed, resized, first use):
    // the next frame copies and sends every row. Set from the event watch.
    std::atomic<bool> surfaceStale_{true};
    bool noSurface_ = false;  // the window's surface failed once: renderer only
    struct TX11Output;
    std::unique_ptr<TX11Output> x11_;
    bool noX11_ = false;  // not an X11 window we can put rows into
    SDL_Surface* lastSurface_ = nullptr;
    std::vector<SDL_Rect> rects_;
    int64_t uploadedRows_ = 0;
    int uploadCalls_ = 0, textureCreations_ = 0, framesShown_ = 0;
};

}  // namespace zel
