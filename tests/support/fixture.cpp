// fixture - shared test helpers behind fixture.h

#include "fixture.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "test_platform.h"

// Sets up what a test runs on and feeds it input: files under relative names, a started viewer,
// changed environment variables, SDL events and pixel reads. The relative names resolve against
// the process's current directory, so a WorkingDirectory has to exist before files are written.
// startViewer writes its files first because startUp depends on them. A failed ASSERT leaves only
// the helper it stands in, so the caller runs on.
WorkingDirectory::WorkingDirectory() : ScratchDirectory("vindrasolek-test")
{
    if (path().empty()) ADD_FAILURE() << "cannot make a scratch directory to work in";
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void installFont()
{
    std::error_code error;
    std::filesystem::copy_file(VINDRASOLEK_TEST_FONT, "tahoma.ttf",
                               std::filesystem::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << "cannot copy the test font: " << error.message();
}

void loadCsv(Application& app, const std::string& csv)
{
    writeFile("data.csv", csv);
    loadDataFile(app, "data.csv");
}

std::unique_ptr<Application> startViewer(const ViewerSetup& setup)
{
    writeFile("config.txt", std::to_string(setup.width) + " " + std::to_string(setup.height) + "\ndata.csv\n");
    writeFile("data.csv", setup.csv);
    if (setup.font) installFont();
    auto app = std::make_unique<Application>();
    // EXPECT, because ASSERT cannot be used in a function that returns a value. The Application is
    // returned even after a failed start, so its screen may be null.
    EXPECT_TRUE(startUp(*app)) << "start-up failed: " << SDL_GetError();
    if (app->screen != nullptr) clearScreen(*app);
    return app;
}

ScopedVariable::ScopedVariable(const char* name, const char* value)
    : name_(name), wasSet_(std::getenv(name) != nullptr)
{
    // Copied before the change, since the pointer from getenv may not outlive it; wasSet_ keeps a
    // variable set to an empty value apart from an unset one.
    if (wasSet_) previous_ = std::getenv(name);
    setEnvironmentVariable(name, value);
}

ScopedVariable::~ScopedVariable()
{
    setEnvironmentVariable(name_.c_str(), wasSet_ ? previous_.c_str() : nullptr);
}

void clearScreen(const Application& app)
{
    SDL_FillRect(app.screen, nullptr, 0);
}

SDL_Color pixelAt(SDL_Surface* surface, int x, int y)
{
    SDL_Color colour = {0, 0, 0, 0};
    if (surface == nullptr || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return colour;
    SDL_LockSurface(surface);
    const int bpp = surface->format->BytesPerPixel;
    // Rows are pitch bytes apart, which may exceed w * bpp through padding: with pitch 4000 and 4
    // bytes a pixel, (3, 2) lies at byte 8012.
    const Uint8* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * bpp;
    Uint32 pixel = 0;
    switch (bpp) {
    case 1: pixel = *p; break;
    case 2: pixel = *reinterpret_cast<const Uint16*>(p); break;
    // Lowest byte first: the bytes 0x11, 0x22, 0x33 give 0x332211.
    case 3: pixel = p[0] | (p[1] << 8) | (p[2] << 16); break;
    default: pixel = *reinterpret_cast<const Uint32*>(p); break;
    }
    SDL_UnlockSurface(surface);
    SDL_GetRGB(pixel, surface->format, &colour.r, &colour.g, &colour.b);
    return colour;
}

bool sameColour(SDL_Color a, SDL_Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

std::string saveSurface(SDL_Surface* surface, const std::string& name)
{
    const std::string path = std::string(VINDRASOLEK_BINARY_DIR) + "/" + name + ".bmp";
    if (surface != nullptr) SDL_SaveBMP(surface, path.c_str());
    return path;
}

void pushKey(Uint8 type, SDLKey key)
{
    // Zeroing leaves the modifiers and the Unicode value 0; SDL copies the event into its queue,
    // so a local is enough.
    SDL_Event event = {};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

void pushButton(Uint8 type, Uint8 button)
{
    SDL_Event event = {};
    event.type = type;
    event.button.type = type;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = 7777;
    event.button.y = 7777;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

void warpMouse(int x, int y)
{
    // The casts wrap a negative coordinate: -1 becomes 65535.
    SDL_WarpMouse(static_cast<Uint16>(x), static_cast<Uint16>(y));
}

void pushQuit()
{
    SDL_Event event = {};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}
