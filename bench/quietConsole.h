// Keeps the console for the benchmark's report: the marker set prints a line to stdout for every blob
// inside the marker's box, many thousand times in a run, so stdout goes to /dev/null while the report
// and the closing lines go, in order, to what stdout was (a terminal, a pipe or a file).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <streambuf>

class QuietConsole {
public:
    QuietConsole() : report(&buffer_) {
        std::fflush(stdout);
        int console = dup(STDOUT_FILENO);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        close(devNull);
        out = fdopen(console, "w");
        buffer_.file = out;
    }
    ~QuietConsole() { std::fclose(out); }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

    FILE* out = nullptr;  // for printf-style lines
    std::ostream report;  // for the benchmark reporter; shares out's buffer

private:
    struct FileBuffer : std::streambuf {
        FILE* file = nullptr;
        int_type overflow(int_type c) override {
            return traits_type::eq_int_type(c, traits_type::eof()) ? 0 : std::fputc(c, file);
        }
        std::streamsize xsputn(const char* s, std::streamsize n) override {
            return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<size_t>(n), file));
        }
    };
    FileBuffer buffer_;
};
