/* The floor of a run: what any program doing the job must do at least.
   Reads every input file whole and writes as many bytes to as many output
   files as the run writes, then exits. Nothing else: no parsing, no model.

   floor OUTDIR SIZE... -- INPUT... */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char buffer[1 << 16];

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    int i = 2;
    int outputs = 0;
    while (i < argc && strcmp(argv[i], "--") != 0) ++i, ++outputs;
    for (int k = i + 1; k < argc; ++k) {
        int fd = open(argv[k], O_RDONLY);
        if (fd < 0) return 1;
        while (read(fd, buffer, sizeof buffer) > 0) {}
        close(fd);
    }
    memset(buffer, ' ', sizeof buffer);
    for (int o = 0; o < outputs; ++o) {
        char path[4096];
        snprintf(path, sizeof path, "%s/floor%d.out", argv[1], o);
        int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return 1;
        long long left = atoll(argv[2 + o]);
        while (left > 0) {
            long long n = left < (long long)sizeof buffer ? left : (long long)sizeof buffer;
            if (write(fd, buffer, (size_t)n) != n) return 1;
            left -= n;
        }
        close(fd);
    }
    return 0;
}
