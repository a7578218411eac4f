/* Runs two programs by turns, each with standard input and output on /dev/null, and prints
 * on one line, for each in turn, the median wall time of one run in microseconds and its
 * median peak resident memory in KiB:
 *
 *     spawn RUNS PROGRAM_A PROGRAM_B
 *
 * It is a small C program rather than a script because Linux counts the memory of the
 * process a child was forked from into the child's peak: forked from here, that is little. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { MAX_RUNS = 10000 };

static long run_once(const char *program, long *peak_kib)
{
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        execl(program, program, (char *)NULL);
        _exit(127);
    }
    int status;
    struct rusage usage;
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        fprintf(stderr, "spawn: %s did not run to a clean end\n", program);
        exit(1);
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    *peak_kib = usage.ru_maxrss;
    return (end.tv_sec - start.tv_sec) * 1000000L + (end.tv_nsec - start.tv_nsec) / 1000L;
}

static int by_value(const void *a, const void *b)
{
    long x = *(const long *)a, y = *(const long *)b;
    return (x > y) - (x < y);
}

static long median(long *values, int count)
{
    qsort(values, (size_t)count, sizeof values[0], by_value);
    return values[count / 2];
}

int main(int argc, char **argv)
{
    int runs = argc == 4 ? atoi(argv[1]) : 0;
    if (runs < 1 || runs > MAX_RUNS) {
        fprintf(stderr, "usage: spawn RUNS(1-%d) PROGRAM_A PROGRAM_B\n", MAX_RUNS);
        return 2;
    }
    static long wall[2][MAX_RUNS], peak[2][MAX_RUNS];
    for (int i = 0; i < runs; ++i) {
        for (int p = 0; p < 2; ++p) {
            wall[p][i] = run_once(argv[2 + p], &peak[p][i]);
        }
    }
    for (int p = 0; p < 2; ++p) {
        printf("%s%ld %ld", p == 0 ? "" : " ", median(wall[p], runs), median(peak[p], runs));
    }
    printf("\n");
    return 0;
}
