// The SDL functions the window backend calls, loaded on first use.
#include <SDL.h>
#include "platform/ondemand/ondemand.h"

// The function pointer is a static local of each definition, so it is set once, even if two
// threads make the first call together, and later calls go straight through it. It cannot be null:
// ondemand_function returns only with a function found. The same text serves void functions such
// as SDL_Quit, since C++ lets a void function return a void call.
#define SDL_CALL(result, name, params, args) TX_ONDEMAND(TESSARY_SDL_LIBRARY, result, name, params, args)

// Any call here loads SDL, even one that only cleans up, such as SDL_Quit in a run that never
// opened a window. SDL_Quit does not unload the library, so the pointers stay good if a subsystem
// is started again. A missing library ends the program, but SDL's own failures come back as its
// usual return values, with the reason in SDL_GetError. SDL_UpperBlit is listed because SDL's
// header makes SDL_BlitSurface a macro for it; an entry must carry the real function's name, which
// is what is looked up.
SDL_CALL(int, SDL_ConvertPixels,
         (int width, int height, Uint32 src_format, const void* src, int src_pitch, Uint32 dst_format, void* dst,
          int dst_pitch),
         (width, height, src_format, src, src_pitch, dst_format, dst, dst_pitch))
SDL_CALL(SDL_Surface*, SDL_CreateRGBSurfaceWithFormat, (Uint32 flags, int width, int height, int depth, Uint32 format),
         (flags, width, height, depth, format))
SDL_CALL(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
         (title, x, y, w, h, flags))
SDL_CALL(void, SDL_DestroyWindow, (SDL_Window * window), (window))
SDL_CALL(int, SDL_FillRect, (SDL_Surface * dst, const SDL_Rect* rect, Uint32 color), (dst, rect, color))
SDL_CALL(void, SDL_FreeSurface, (SDL_Surface * surface), (surface))
SDL_CALL(int, SDL_GetDesktopDisplayMode, (int displayIndex, SDL_DisplayMode* mode), (displayIndex, mode))
SDL_CALL(const char*, SDL_GetError, (void), ())
SDL_CALL(SDL_Keymod, SDL_GetModState, (void), ())
SDL_CALL(SDL_Scancode, SDL_GetScancodeFromKey, (SDL_Keycode key), (key))
SDL_CALL(Uint32, SDL_GetWindowID, (SDL_Window * window), (window))
SDL_CALL(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window))
SDL_CALL(int, SDL_InitSubSystem, (Uint32 flags), (flags))
SDL_CALL(int, SDL_LockSurface, (SDL_Surface * surface), (surface))
SDL_CALL(Uint32, SDL_MapRGB, (const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b), (format, r, g, b))
SDL_CALL(int, SDL_PeepEvents,
         (SDL_Event * events, int numevents, SDL_eventaction action, Uint32 minType, Uint32 maxType),
         (events, numevents, action, minType, maxType))
SDL_CALL(int, SDL_PollEvent, (SDL_Event * event), (event))
SDL_CALL(void, SDL_PumpEvents, (void), ())
SDL_CALL(int, SDL_PushEvent, (SDL_Event * event), (event))
SDL_CALL(void, SDL_Quit, (void), ())
SDL_CALL(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
SDL_CALL(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
SDL_CALL(void, SDL_SetWindowMinimumSize, (SDL_Window * window, int min_w, int min_h), (window, min_w, min_h))
SDL_CALL(void, SDL_SetWindowTitle, (SDL_Window * window, const char* title), (window, title))
SDL_CALL(void, SDL_StartTextInput, (void), ())
SDL_CALL(void, SDL_StopTextInput, (void), ())
SDL_CALL(void, SDL_UnlockSurface, (SDL_Surface * surface), (surface))
SDL_CALL(int, SDL_UpdateWindowSurface, (SDL_Window * window), (window))
SDL_CALL(int, SDL_UpdateWindowSurfaceRects, (SDL_Window * window, const SDL_Rect* rects, int numrects),
         (window, rects, numrects))
SDL_CALL(int, SDL_UpperBlit, (SDL_Surface * src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect),
         (src, srcrect, dst, dstrect))
SDL_CALL(int, SDL_WaitEvent, (SDL_Event * event), (event))
SDL_CALL(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout))
SDL_CALL(size_t, SDL_strlcpy, (char* dst, const char* src, size_t maxlen), (dst, src, maxlen))
