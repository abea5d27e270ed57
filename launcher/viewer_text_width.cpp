// viewer_text_width - texts measured as the viewer draws its axis names, legend and buttons: its own render of
// outlined text (SDL_ttf), in the font file at the viewer's point size, with the rim's outlined twin

#include "window_fit.h"

#include "render/plot.h"

struct ViewerTextWidth::Fonts {
    TTF_Font* font = nullptr;
    TTF_Font* rim = nullptr;
    bool startedTtf = false;
};

ViewerTextWidth::ViewerTextWidth(const std::string& fontFile) : fonts_(new Fonts)
{
    if (TTF_WasInit() == 0) {
        if (TTF_Init() != 0) return;
        fonts_->startedTtf = true;
    }
    fonts_->font = TTF_OpenFont(fontFile.c_str(), uiPointSize);
    if (fonts_->font == nullptr) return;
    // The viewer's outlined twin: the same face, outlined by the rim's width.
    fonts_->rim = TTF_OpenFont(fontFile.c_str(), uiPointSize);
    if (fonts_->rim != nullptr) TTF_SetFontOutline(fonts_->rim, uiRimWidth);
}

ViewerTextWidth::~ViewerTextWidth()
{
    if (fonts_->rim != nullptr) TTF_CloseFont(fonts_->rim);
    if (fonts_->font != nullptr) TTF_CloseFont(fonts_->font);
    if (fonts_->startedTtf) TTF_Quit();
    delete fonts_;
}

bool ViewerTextWidth::opened() const
{
    return fonts_->font != nullptr;
}

std::int64_t ViewerTextWidth::operator()(const std::string& text) const
{
    // The colours leave the image's size as it is.
    const TextStyle style = {fonts_->font, SDL_Color{255, 255, 255, 0}, SDL_Color{0, 0, 0, 0}, uiRimWidth, fonts_->rim};
    SDL_Surface* image = renderText(style, text);
    if (image == nullptr) return -1;
    const std::int64_t width = image->w;
    SDL_FreeSurface(image);
    return width;
}
