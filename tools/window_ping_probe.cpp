// How long a program's window keeps the user waiting, seen from outside the program: pings its
// top-level X window with _NET_WM_PING (the window manager's "are you alive" message, which a Qt
// window answers from its GUI thread's event loop), one ping at a time a few milliseconds apart,
// and prints how long the answers took once the probe is stopped (SIGINT or SIGTERM) or its time is
// up. An answer that takes long means the GUI thread was busy that long: the longest waits are the
// pauses a user would meet, whatever the program measures of itself.
//
//   g++ -O2 -o /tmp/window_ping_probe tools/window_ping_probe.cpp -lxcb
//   DISPLAY=:n /tmp/window_ping_probe <window id (decimal or 0x hex)> [seconds] [interval ms]
//
// Prints one line per answer slower than 50 ms ("slow <ms> at <s>"), then a summary line
// "pings <n> longest_ms <x> p99_ms <y> over_100ms <k>". Find the window with xdotool, e.g.
// `xdotool search --name DroviStation`.
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <vector>

namespace {

volatile std::sig_atomic_t stopping = 0;

void stop(int) { stopping = 1; }

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return value;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s <window id> [seconds] [interval ms]\n", argv[0]);
        return 2;
    }
    const xcb_window_t window = xcb_window_t(strtoul(argv[1], nullptr, 0));
    const double seconds = argc > 2 ? atof(argv[2]) : 3600.0;
    const double intervalMs = argc > 3 ? atof(argv[3]) : 5.0;
    std::signal(SIGINT, stop);
    std::signal(SIGTERM, stop);

    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "window_ping_probe: no X display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    const xcb_window_t root = screens.data->root;
    // The answer goes to the root window with a mask of structure or substructure events: a
    // client that selects one of them there receives it.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(connection, "_NET_WM_PING");
    xcb_flush(connection);

    std::vector<double> waits;
    const double start = nowMs();
    uint32_t serial = 1;
    const int fd = xcb_get_file_descriptor(connection);
    while (!stopping && nowMs() - start < seconds * 1000.0) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = serial;
        message.data.data32[2] = window;
        const double sent = nowMs();
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
        xcb_flush(connection);
        bool answered = false;
        while (!answered && !stopping) {
            xcb_generic_event_t *event = xcb_poll_for_event(connection);
            if (!event) {
                if (xcb_connection_has_error(connection)) {
                    stopping = 1;
                    break;
                }
                pollfd wait{fd, POLLIN, 0};
                poll(&wait, 1, 100);
                continue;
            }
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *reply = reinterpret_cast<const xcb_client_message_event_t *>(event);
                answered = reply->data.data32[0] == ping && reply->data.data32[1] == serial;
            }
            free(event);
        }
        const double waited = nowMs() - sent;
        if (!answered) {
            // Stopped while the window had not answered: that wait counts as it stands.
            waits.push_back(waited);
            printf("unanswered %.1f at %.2f\n", waited, (sent - start) / 1000.0);
            break;
        }
        waits.push_back(waited);
        if (waited > 50.0) {
            printf("slow %.1f at %.2f\n", waited, (sent - start) / 1000.0);
            fflush(stdout);
        }
        ++serial;
        const double next = sent + intervalMs;
        while (!stopping && nowMs() < next) {
            timespec pause{0, 500000};
            nanosleep(&pause, nullptr);
        }
    }
    std::vector<double> sorted = waits;
    std::sort(sorted.begin(), sorted.end());
    const double longest = sorted.empty() ? 0.0 : sorted.back();
    const double p99 = sorted.empty() ? 0.0 : sorted[size_t(double(sorted.size() - 1) * 0.99)];
    const long over100 = long(std::count_if(sorted.begin(), sorted.end(), [](double w) { return w > 100.0; }));
    printf("pings %zu longest_ms %.1f p99_ms %.1f over_100ms %ld\n", sorted.size(), longest, p99, over100);
    xcb_disconnect(connection);
    return 0;
}
