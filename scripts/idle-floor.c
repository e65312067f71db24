/* What waking up costs on this machine, with no work at all: one thread
 * sleeps a frame at a time (FPS frames a second) and polls a descriptor as
 * the frame loop does; another sleeps one sound period at a time (PERIOD
 * frames at 44100 Hz) as the sound card's thread does. Prints the share of a
 * core both took over SECONDS.
 *   idle-floor FPS PERIOD SECONDS */
#include <poll.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

static volatile int stop;
static int fds[2];

static void sleep_us(long us) {
    struct timespec t = {us / 1000000, (us % 1000000) * 1000};
    while (nanosleep(&t, &t) != 0) {
    }
}

static void* card(void* arg) {
    const long us = *(const long*)arg;
    while (!stop) sleep_us(us);
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: idle-floor FPS PERIOD SECONDS\n");
        return 2;
    }
    const int fps = atoi(argv[1]), period = atoi(argv[2]), seconds = atoi(argv[3]);
    if (fps < 1 || period < 1 || seconds < 1) return 2;
    if (pipe(fds) != 0) return 1;
    long card_us = period * 1000000L / 44100;
    pthread_t t;
    pthread_create(&t, NULL, card, &card_us);
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    do {
        sleep_us(1000L * (1000 / fps));
        struct pollfd p = {fds[0], POLLIN, 0};
        poll(&p, 1, 0);
        clock_gettime(CLOCK_MONOTONIC, &now);
    } while (now.tv_sec - start.tv_sec < seconds);
    stop = 1;
    pthread_join(t, NULL);
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    const double cpu = u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
    const double wall = (now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
    printf("FLOOR floor_pct=%.2f\n", 100.0 * cpu / wall);
    return 0;
}
