// The fastest a client that sleeps can answer on this machine: a bare UDP client (poll, recv,
// send and nothing else) and a second process playing the vehicle, which works (spins), sleeps
// or builds (writes over 32 MiB, as the scripted vehicle does while it makes a parameter pack
// for a file open, leaving the cores' caches cold) a while before each answer. The reaction is the vehicle's clock just before its send
// to the client's clock just before its answer; compare with a capture's reactions of the
// program (tools/transfer_capture.sh) on the same cores, alternated with it.
//
//   g++ -O2 -o /tmp/bare_wake_probe tools/bare_wake_probe.cpp
//   taskset -c <cores> /tmp/bare_wake_probe <rounds> <port> <work: 1 spin, 0 sleep, 2 build> <min us> <max us>
//
// Ports <port>+2 (the vehicle) and <port>+3 (the client) on the loopback interface.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>
static long long nowNs() { timespec t; clock_gettime(CLOCK_MONOTONIC, &t); return t.tv_sec * 1000000000LL + t.tv_nsec; }
int main(int argc, char **argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 200;
  int port = argc > 2 ? atoi(argv[2]) : 32000;
  const int work = argc > 3 ? atoi(argv[3]) : 1;  // 0 sleep, 1 spin, 2 build
  long long minUs = argc > 4 ? atoll(argv[4]) : 6000, maxUs = argc > 5 ? atoll(argv[5]) : 10000;
  int v = socket(AF_INET, SOCK_DGRAM, 0), c = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in va{}, ca{}; va.sin_family = ca.sin_family = AF_INET;
  va.sin_addr.s_addr = ca.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  va.sin_port = htons(port + 2); ca.sin_port = htons(port + 3);
  if (bind(v, (sockaddr *)&va, sizeof va) || bind(c, (sockaddr *)&ca, sizeof ca)) { perror("bind"); return 1; }
  int pipefd[2]; if (pipe(pipefd)) return 1;
  pid_t pid = fork();
  if (pid == 0) {  // vehicle
    close(c); std::mt19937 rng(1); std::vector<long long> sentAt;
    char buf[300]; memset(buf, 0, sizeof buf);
    std::vector<unsigned char> pack(work == 2 ? (32u << 20) : 0);
    size_t written = 0;
    for (int i = 0; i <= rounds; ++i) {
      sockaddr_in from{}; socklen_t fl = sizeof from;
      if (recvfrom(v, buf, sizeof buf, 0, (sockaddr *)&from, &fl) < 0) break;
      if (i == rounds) break;
      long long workNs = (minUs + (maxUs > minUs ? rng() % (maxUs - minUs) : 0)) * 1000LL;
      long long until = nowNs() + workNs;
      if (work == 1) {
        while (nowNs() < until) {}
      } else if (work == 2) {
        while (nowNs() < until) {
          for (int line = 0; line < 64; ++line, written = (written + 64) % pack.size()) pack[written] = (unsigned char)(written + i);
        }
      } else {
        timespec t{0, (long)workNs}; nanosleep(&t, nullptr);
      }
      long long at = nowNs(); memcpy(buf, &at, sizeof at);
      sendto(v, buf, 40, 0, (sockaddr *)&from, fl);
    }
    _exit(0);
  }
  close(v);
  std::vector<double> us; char buf[300]; memset(buf, 0, sizeof buf);
  sendto(c, buf, 40, 0, (sockaddr *)&va, sizeof va);
  for (int i = 0; i < rounds; ++i) {
    pollfd p{c, POLLIN, 0}; poll(&p, 1, -1);
    ssize_t n = recv(c, buf, sizeof buf, 0); if (n < 8) break;
    long long at; memcpy(&at, buf, sizeof at); long long me = nowNs();
    sendto(c, buf, 40, 0, (sockaddr *)&va, sizeof va);
    us.push_back((me - at) / 1000.0);
  }
  waitpid(pid, nullptr, 0);
  std::sort(us.begin(), us.end());
  auto q = [&](double f) { return us[std::min(us.size() - 1, size_t(f * us.size()))]; };
  printf("bare wake n=%zu median %.1f us p90 %.1f longest %.1f shortest %.1f\n", us.size(), q(0.5), q(0.9), us.back(), us.front());
}
