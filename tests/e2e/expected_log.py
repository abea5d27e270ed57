"""expected_log - the bytes the viewer writes to log.txt, line by line and as whole runs
The e2e tests' one copy of the log texts, twin of tests/support/expected_log.h: the Slovak texts as the
log's Windows-1250 bytes, paths as the file system's bytes, every line with its line feed."""

import os
import sys

SDL_INIT_DONE = "SDL_Init: SDL bolo úspešne inicializované"
SDL_INIT_FAILED = "!SDL_Init: Nastala chyba pri inicializácii SDL: "
TTF_INIT_DONE = "TTF_Init: Knižnice pre TTF fonty boli úspešne načítané"
VIDEO_MODE_DONE = "SDL_SetVideoMode: Rozlíšenie nastavené na {} x {} pixelov, farebná hĺbka 32 bitov"
FONT_DONE = "TTF_OpenFont: TTF font tahoma.ttf bol úspešne načítaný"
TTF_QUIT = "TTF_Quit: Uvoľňujem knižnice pre TTF fonty"
SDL_QUIT = "SDL_Quit: Uvoľňujem SDL"


def _line(text):
    return text.encode("cp1250") + b"\n"


def banner_lines():
    """The three banner lines of every log."""
    return b"=================\n   Vindrasolek\n=================\n"


def library_lines():
    """The success lines of SDL_Init and TTF_Init."""
    return _line(SDL_INIT_DONE) + _line(TTF_INIT_DONE)


def video_mode_line(width, height):
    """The success line of SDL_SetVideoMode for a window of that size at 32 bits."""
    return _line(VIDEO_MODE_DONE.format(width, height))


def data_file_lines(path, opened):
    """The loader's lines: whether the path opened, and after an open that the data was loaded."""
    lines = b'Data file "' + os.fsencode(path) + b'" opened = ' + (b"true" if opened else b"false") + b"\n"
    return lines + b"Data succesfully loaded\n" if opened else lines


def font_opened_line():
    return _line(FONT_DONE)


def shutdown_lines():
    """The two lines of the shutdown."""
    return _line(TTF_QUIT) + _line(SDL_QUIT)


def started_run_log(width, height, data_lines, font_line=None):
    """The whole log of a run that opened its window: the data lines as data_file_lines gives them, font_line
    (by default the opened font's) for each of the three fonts, then the shutdown."""
    font_line = font_opened_line() if font_line is None else font_line
    return banner_lines() + library_lines() + video_mode_line(width, height) + data_lines + font_line * 3 + \
        shutdown_lines()


def sdl_init_error(log):
    """SDL's error text in the whole log of a run whose SDL_Init failed (the banner, the failure line, the
    shutdown); None when the log is not made that way. The text is SDL's own and differs between SDL
    implementations."""
    before = banner_lines() + SDL_INIT_FAILED.encode("cp1250")
    after = b"\n" + shutdown_lines()
    if log is None or not log.startswith(before) or not log.endswith(after) or len(log) < len(before) + len(after):
        return None
    error = log[len(before):len(log) - len(after)]
    return error if b"\n" not in error else None


if __name__ == "__main__":
    sys.exit("expected_log is a module of the end-to-end tests; run a test_*.py file")
