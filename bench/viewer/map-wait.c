// Starts a program and prints, once its first top-level window is mapped, the program's
// process id and the milliseconds from the start to the mapping. The program keeps
// running, and map-wait stays its parent (so it is reaped) until it ends. Event-driven
// (MapNotify on the root window), so it costs the measured program no CPU, unlike
// polling with xdotool.
// usage: map-wait TIMEOUT_S PROGRAM [ARGUMENTS...]   -> "PID MS" on stdout
//        exit 1 when no window was mapped in time or the program ended first.
#include <X11/Xlib.h>

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double nowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: map-wait TIMEOUT_S PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const double timeout_ms = atof(argv[1]) * 1000.0;
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "map-wait: cannot open the display\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const double start_ms = nowMs();
    const pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    const int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                printf("%d %.1f\n", (int)child, nowMs() - start_ms);
                fflush(stdout);
                XCloseDisplay(display);
                while (waitpid(child, &event.type, 0) < 0 && errno == EINTR) {
                }
                return 0;
            }
        }
        const double left_ms = timeout_ms - (nowMs() - start_ms);
        int status;
        if (left_ms <= 0 || waitpid(child, &status, WNOHANG) == child) {
            fprintf(stderr, "map-wait: %s showed no window\n", argv[2]);
            kill(child, SIGTERM);
            return 1;
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        struct timeval wait = {0, 20000};
        select(fd + 1, &fds, NULL, NULL, &wait);
    }
}
