// text_font - the font type of the text library the viewer draws with, named without the library's header
// SDL_ttf's own where the build has SDL_ttf, our own on FreeType otherwise (see engine/text_library.h).
#pragma once

#ifdef VINDRASOLEK_HAVE_SDL_TTF
struct _TTF_Font;
using TTF_Font = _TTF_Font;
#else
struct OwnFont;
using TTF_Font = OwnFont;
#endif
