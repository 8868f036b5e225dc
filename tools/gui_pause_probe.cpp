// How long a program's GUI thread keeps an X client waiting, measured from outside it: pings the
// window with the window manager's _NET_WM_PING every <period> ms and notes how long each answer
// takes. Qt answers the ping from its GUI thread's event loop, so an answer comes late by the
// stretch the thread spent away from the loop: what a click made then would wait for.
//
//   g++ -O2 -o /tmp/gui_pause_probe tools/gui_pause_probe.cpp -lxcb
//   DISPLAY=:N /tmp/gui_pause_probe <window id> [<period ms> [<report over ms>]]
//
// Prints one line for each answer later than <report over ms> (default 20), stamped with the
// wall clock (`date +%s%3N` of a script driving the program reads the same clock):
//   pause <sent, ms since the epoch> <wait ms>
// and, on SIGINT / SIGTERM or when the window goes, a summary:
//   probe pings <n> answered <n> longest <ms> at <sent ms>
// One ping is out at a time, so a stretch away from the event loop shows as one late answer.
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace {

volatile sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

double clockMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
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
        fprintf(stderr, "usage: %s <window id> [<period ms> [<report over ms>]]\n", argv[0]);
        return 2;
    }
    const xcb_window_t window = xcb_window_t(strtoul(argv[1], nullptr, 0));
    const double periodMs = argc > 2 ? atof(argv[2]) : 5.0;
    const double reportOverMs = argc > 3 ? atof(argv[3]) : 20.0;

    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "no X display\n");
        return 1;
    }
    const xcb_setup_t *setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(connection, "_NET_WM_PING");

    // The answer goes to the root window with the structure-notify mask: select it there, and
    // watch the window itself to stop when it is destroyed.
    const uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &rootMask);
    const uint32_t windowMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_void_cookie_t watch = xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &windowMask);
    if (xcb_generic_error_t *error = xcb_request_check(connection, watch)) {
        fprintf(stderr, "no window 0x%x\n", unsigned(window));
        free(error);
        return 1;
    }

    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    setvbuf(stdout, nullptr, _IOLBF, 0);

    // Pings in flight by their number (data32[1]), oldest first; Qt answers in order.
    struct Sent
    {
        uint32_t number;
        double at;
        double stamp;
    };
    std::deque<Sent> inFlight;
    uint32_t nextNumber = 1;
    long pings = 0;
    long answered = 0;
    double longest = 0.0;
    double longestAt = 0.0;
    double nextPingAt = clockMs(CLOCK_MONOTONIC);
    bool windowGone = false;

    while (!stopRequested && !windowGone) {
        const double now = clockMs(CLOCK_MONOTONIC);
        if (now >= nextPingAt) {
            // One ping at a time in flight: a GUI thread that is away gets no pile of them, and
            // the wait of the one that is out is the stretch.
            if (inFlight.empty()) {
                xcb_client_message_event_t event{};
                event.response_type = XCB_CLIENT_MESSAGE;
                event.format = 32;
                event.window = window;
                event.type = protocols;
                event.data.data32[0] = ping;
                event.data.data32[1] = nextNumber;
                event.data.data32[2] = window;
                xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
                xcb_flush(connection);
                inFlight.push_back({nextNumber, now, clockMs(CLOCK_REALTIME)});
                ++nextNumber;
                ++pings;
            }
            nextPingAt = now + periodMs;
        }
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        const double waitMs = nextPingAt - clockMs(CLOCK_MONOTONIC);
        (void) poll(&descriptor, 1, waitMs > 0 ? int(waitMs + 0.999) : 0);
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
                if ((message->type == protocols) && (message->data.data32[0] == ping) && (message->data.data32[2] == window)) {
                    const double at = clockMs(CLOCK_MONOTONIC);
                    while (!inFlight.empty() && (inFlight.front().number != message->data.data32[1])) {
                        inFlight.pop_front();
                    }
                    if (!inFlight.empty()) {
                        const double wait = at - inFlight.front().at;
                        ++answered;
                        if (wait > longest) {
                            longest = wait;
                            longestAt = inFlight.front().stamp;
                        }
                        if (wait > reportOverMs) {
                            printf("pause %.3f %.3f\n", inFlight.front().stamp, wait);
                        }
                        inFlight.pop_front();
                    }
                }
            } else if (type == XCB_DESTROY_NOTIFY) {
                if (reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window == window) {
                    windowGone = true;
                }
            }
            free(event);
        }
        if (xcb_connection_has_error(connection)) {
            break;
        }
    }
    // A ping still out when the probe stops has waited at least this long.
    if (!inFlight.empty()) {
        const double wait = clockMs(CLOCK_MONOTONIC) - inFlight.front().at;
        if (wait > reportOverMs) {
            printf("unanswered %.3f %.3f\n", inFlight.front().stamp, wait);
        }
    }
    printf("probe pings %ld answered %ld longest %.3f at %.3f\n", pings, answered, longest, longestAt);
    xcb_disconnect(connection);
    return 0;
}
