// run_directory - where each run of the viewer works: the state directory, new run directories, pruning, config.txt

#include "launcher.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Run directory names: the UTC time to the microsecond, then mkdtemp's six characters, as
// 20261220-143005-123456-Ab3xYz. The fixed width makes the names sort by age.
constexpr std::size_t runNameLength = 29;

bool isRunDirectoryName(const std::string& name)
{
    if (name.size() != runNameLength) return false;
    for (std::size_t i = 0; i < 22; ++i) {
        const bool dash = i == 8 || i == 15;
        if (dash ? name[i] != '-' : (name[i] < '0' || name[i] > '9')) return false;
    }
    return name[22] == '-';
}

// Makes the directory and its missing parents, each new one private to the user.
bool makeDirectories(const std::string& path, std::string& error)
{
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot make " + part + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        error = path + " is not a directory";
        return false;
    }
    return true;
}

const char* const debianFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool isReadableFile(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), R_OK) == 0;
}

// What fc-match names for DejaVu Sans; empty when fontconfig is missing or says nothing.
std::string askFontconfig()
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return "";
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) dup2(devNull, STDERR_FILENO);
        execlp("fc-match", "fc-match", "--format=%{file}", "DejaVu Sans:style=Book", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string answer;
    if (child > 0) {
        char chunk[512];
        for (;;) {
            const ssize_t got = read(pipeEnds[0], chunk, sizeof chunk);
            if (got > 0) {
                answer.append(chunk, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                break;
            }
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) answer.clear();
    }
    close(pipeEnds[0]);
    return answer;
}

}  // namespace

std::string stateDirectory(const char* xdgStateHome, const char* home)
{
    // A relative or empty XDG_STATE_HOME is invalid and is ignored.
    if (xdgStateHome != nullptr && xdgStateHome[0] == '/') return std::string(xdgStateHome) + "/vindrasolek";
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/vindrasolek";
    return "";
}

std::string makeRunDirectory(const std::string& stateDir, std::string& error)
{
    if (!makeDirectories(stateDir, error)) return "";
    timeval now {};
    gettimeofday(&now, nullptr);
    tm utc {};
    gmtime_r(&now.tv_sec, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    char micro[16];
    std::snprintf(micro, sizeof micro, "-%06ld-", static_cast<long>(now.tv_usec));
    std::string path = stateDir + "/" + stamp + micro + "XXXXXX";
    if (mkdtemp(path.data()) == nullptr) {
        error = "cannot make a run directory in " + stateDir + ": " + std::strerror(errno);
        return "";
    }
    return path;
}

int lockRunDirectory(const std::string& runDir)
{
    const int fd = open(runDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void pruneRunDirectories(const std::string& stateDir, const std::string& keep, std::size_t kept)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(stateDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // symlink_status: a link is never taken for a run directory, so pruning stays inside.
        if (isRunDirectoryName(name) && fs::is_directory(it->symlink_status(ec))) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), std::greater<>());
    const std::string keepName = fs::path(keep).filename().string();
    // The directory being started takes one of the kept places, whatever its name says of its age.
    std::size_t othersKept = 0;
    for (const std::string& name : names) {
        if (name == keepName) continue;
        if (othersKept + 1 < kept) {
            ++othersKept;
            continue;
        }
        const std::string path = stateDir + "/" + name;
        // A directory whose launcher still holds its lock belongs to a viewer that runs.
        const int fd = lockRunDirectory(path);
        if (fd < 0) continue;
        fs::remove_all(path, ec);
        close(fd);
    }
}

std::string configText(std::uint32_t width, std::uint32_t height, const std::string& dataPath)
{
    return std::to_string(width) + " " + std::to_string(height) + "\n" + dataPath + "\n";
}

std::string findFont()
{
    const std::string answer = askFontconfig();
    if (!answer.empty() && isReadableFile(answer)) return answer;
    if (isReadableFile(debianFont)) return debianFont;
    return "";
}

bool prepareRunDirectory(const std::string& runDir, const std::string& config, const std::string& font,
                         std::string& error)
{
    const std::string configPath = runDir + "/config.txt";
    const int fd = open(configPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write " + configPath + ": " + std::strerror(errno);
        return false;
    }
    std::size_t written = 0;
    while (written < config.size()) {
        const ssize_t now = write(fd, config.data() + written, config.size() - written);
        if (now < 0 && errno == EINTR) continue;
        if (now <= 0) break;
        written += static_cast<std::size_t>(now);
    }
    const bool complete = written == config.size();
    if (close(fd) != 0 || !complete) {
        error = "cannot write " + configPath + ": " + std::strerror(errno);
        return false;
    }
    const std::string fontLink = runDir + "/tahoma.ttf";
    if (!font.empty() && symlink(font.c_str(), fontLink.c_str()) != 0) {
        error = "cannot link " + fontLink + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
