// text_library - the TTF_ calls the viewer draws its text with: SDL_ttf's, or without SDL_ttf our own on FreeType
// A build without SDL_ttf (the Windows one) has the same names reach own_text, whose pixels and sizes are
// SDL_ttf's, so start-up, the text drawing and the log read the same in both.
#pragma once

#include <SDL.h>
#include "engine/text_font.h"

#ifndef VINDRASOLEK_HAVE_SDL_TTF

#include "engine/own_text.h"

// Each of our fonts owns its FreeType library, so there is nothing to start or end: both succeed.
inline int TTF_Init()
{
    return 0;
}
inline void TTF_Quit() {}
// Always started, as nothing needs starting.
inline int TTF_WasInit()
{
    return 1;
}

inline TTF_Font* TTF_OpenFont(const char* file, int pointSize)
{
    return ownOpenFont(file, pointSize);
}
inline void TTF_CloseFont(TTF_Font* font)
{
    ownCloseFont(font);
}
inline void TTF_SetFontOutline(TTF_Font* font, int outline)
{
    ownSetFontOutline(font, outline);
}
inline int TTF_GetFontOutline(const TTF_Font* font)
{
    return ownGetFontOutline(font);
}
inline int TTF_SizeUTF8(TTF_Font* font, const char* text, int* w, int* h)
{
    return ownSizeUTF8(font, text, w, h);
}
inline SDL_Surface* TTF_RenderUTF8_Blended(TTF_Font* font, const char* text, SDL_Color fg)
{
    return ownRenderUTF8Blended(font, text, fg);
}

#else

#include <SDL_ttf.h>

#endif
