/* The receiving end of the throughput benchmark, in C: what it costs to receive must not be
 * what is measured. The Python client spends about as much CPU as the server on a 200 MB
 * stream, on a machine where they share two cores with the shell's cat; the raw pseudo
 * terminal it is compared with has no client at all.
 *
 * Opens its own WebSocket to `orlesk serve` (the session must already exist), sends one
 * write_to_pty with COMMAND (a printable command line; a carriage return is added), then
 * counts the output records of binary messages until END_MARK appears in their text.
 * Prints "SECONDS EVENTS MESSAGES CLIENT_CPU_SECONDS": the time from the first output
 * record to the one that carries the mark.
 *
 * Usage: ws_stream PORT TOKEN PROJECT_ID COMMAND END_MARK
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static int sock;
static unsigned char *buf;
static size_t cap = 4u << 20, len, pos;

static void fail(const char *what) {
  fprintf(stderr, "ws_stream: %s\n", what);
  exit(1);
}

static double now(clockid_t clock) {
  struct timespec t;
  clock_gettime(clock, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* At least n unread bytes in buf from pos. */
static void need(size_t n) {
  while (len - pos < n) {
    if (pos > 0 && len + (1u << 16) > cap) {
      memmove(buf, buf + pos, len - pos);
      len -= pos;
      pos = 0;
    }
    ssize_t got = recv(sock, buf + len, cap - len, 0);
    if (got <= 0) fail("the connection closed");
    len += (size_t)got;
  }
}

static void send_all(const unsigned char *data, size_t n) {
  while (n > 0) {
    ssize_t sent = send(sock, data, n, 0);
    if (sent <= 0) fail("could not send");
    data += sent;
    n -= (size_t)sent;
  }
}

/* One masked, unfragmented frame (the payload is short: a command or a pong). */
static void send_frame(int opcode, const unsigned char *payload, size_t n) {
  unsigned char frame[4096];
  if (n > sizeof frame - 8) fail("frame too long");
  size_t at = 0;
  frame[at++] = (unsigned char)(0x80 | opcode);
  if (n < 126) {
    frame[at++] = (unsigned char)(0x80 | n);
  } else {
    frame[at++] = 0x80 | 126;
    frame[at++] = (unsigned char)(n >> 8);
    frame[at++] = (unsigned char)n;
  }
  const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
  memcpy(frame + at, mask, 4);
  at += 4;
  for (size_t i = 0; i < n; ++i) frame[at + i] = payload[i] ^ mask[i % 4];
  send_all(frame, at + n);
}

int main(int argc, char **argv) {
  if (argc != 6) fail("usage: ws_stream PORT TOKEN PROJECT_ID COMMAND END_MARK");
  const int port = atoi(argv[1]);
  const char *token = argv[2], *project = argv[3], *command = argv[4], *mark = argv[5];
  const size_t mark_len = strlen(mark);
  if (mark_len == 0 || mark_len > 32) fail("the end mark must have 1 to 32 characters");
  for (const char *c = command; *c; ++c)
    if (*c < 0x20 || *c == '"' || *c == '\\') fail("the command must be printable, with no quote or backslash");
  for (const char *c = project; *c; ++c)
    if (*c < 0x20 || *c == '"' || *c == '\\') fail("the project id must be printable, with no quote or backslash");
  if (!(buf = malloc(cap))) fail("out of memory");

  struct sockaddr_in addr = {.sin_family = AF_INET, .sin_port = htons((uint16_t)port)};
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if ((sock = socket(AF_INET, SOCK_STREAM, 0)) < 0) fail("no socket");
  if (connect(sock, (struct sockaddr *)&addr, sizeof addr) != 0) fail("could not connect");
  int one = 1;
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

  char request[1024];
  int n = snprintf(request, sizeof request,
                   "GET /ipc HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nOrigin: http://127.0.0.1:%d\r\n"
                   "Sec-WebSocket-Protocol: orlesk, orlesk.token.%s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Key: c3RyZWFtLWJlbmNoLWtleQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
                   port, port, token);
  if (n <= 0 || (size_t)n >= sizeof request) fail("the token is too long");
  send_all((const unsigned char *)request, (size_t)n);
  for (;;) {
    need(len - pos + 1);
    unsigned char *end = memmem(buf, len, "\r\n\r\n", 4);
    if (end) {
      if (!memmem(buf, (size_t)(end - buf), " 101 ", 5)) fail("the upgrade was refused");
      pos = (size_t)(end - buf) + 4;
      break;
    }
  }

  char call[2048];
  n = snprintf(call, sizeof call, "{\"id\":1,\"cmd\":\"write_to_pty\",\"args\":{\"projectId\":\"%s\",\"data\":\"%s\\r\"}}",
               project, command);
  if (n <= 0 || (size_t)n >= sizeof call) fail("the command is too long");
  const double cpu_start = now(CLOCK_PROCESS_CPUTIME_ID);
  send_frame(0x1, (const unsigned char *)call, (size_t)n);

  /* Record parsing across frames: an 8-byte header (the id's and the text's lengths, 32-bit
   * big endian), the id, the text. `tail` keeps the text's last bytes for a mark split
   * between records or frames. */
  unsigned char header[8];
  size_t header_have = 0, skip_id = 0, text_left = 0;
  char tail[64];
  size_t tail_len = 0;
  long events = 0, messages = 0, in_message = 0;
  double first = 0, last = 0;
  int binary = 0, done = 0;
  while (!done) {
    need(2);
    const unsigned char b0 = buf[pos], b1 = buf[pos + 1];
    uint64_t length = b1 & 0x7F;
    size_t offset = 2;
    if (length == 126) {
      need(4);
      length = ((uint64_t)buf[pos + 2] << 8) | buf[pos + 3];
      offset = 4;
    } else if (length == 127) {
      need(10);
      length = 0;
      for (int i = 0; i < 8; ++i) length = (length << 8) | buf[pos + 2 + i];
      offset = 10;
    }
    if (length > cap / 2) fail("a frame longer than the buffer");
    need(offset + (size_t)length);
    const int opcode = b0 & 0x0F;
    unsigned char *payload = buf + pos + offset;
    pos += offset + (size_t)length;
    if (opcode == 0x9) {
      send_frame(0xA, payload, (size_t)length);
      continue;
    }
    if (opcode == 0x8) fail("the server closed the connection");
    if (opcode == 0x1) binary = 0;
    if (opcode == 0x2) binary = 1;
    if (binary && (opcode == 0x2 || opcode == 0x0)) {
      size_t at = 0;
      while (at < length && !done) {
        if (skip_id > 0) {
          size_t step = skip_id < length - at ? skip_id : length - at;
          skip_id -= step;
          at += step;
        } else if (text_left > 0) {
          size_t step = text_left < length - at ? text_left : length - at;
          /* The mark: in this piece, or across the kept tail and its start. */
          if (memmem(payload + at, step, mark, mark_len)) {
            done = 1;
          } else {
            char joined[128];
            size_t head = step < mark_len - 1 ? step : mark_len - 1;
            memcpy(joined, tail, tail_len);
            memcpy(joined + tail_len, payload + at, head);
            if (memmem(joined, tail_len + head, mark, mark_len)) done = 1;
          }
          /* Keep the last mark_len - 1 bytes of the text seen so far. */
          if (step >= mark_len - 1) {
            tail_len = mark_len - 1;
            memcpy(tail, payload + at + step - tail_len, tail_len);
          } else {
            size_t keep = tail_len + step > mark_len - 1 ? mark_len - 1 - step : tail_len;
            memmove(tail, tail + tail_len - keep, keep);
            memcpy(tail + keep, payload + at, step);
            tail_len = keep + step;
          }
          text_left -= step;
          at += step;
        } else {
          header[header_have++] = payload[at++];
          if (header_have == 8) {
            skip_id = ((size_t)header[0] << 24) | ((size_t)header[1] << 16) | ((size_t)header[2] << 8) | header[3];
            text_left = ((size_t)header[4] << 24) | ((size_t)header[5] << 16) | ((size_t)header[6] << 8) | header[7];
            header_have = 0;
            ++in_message;
            if (first == 0) first = now(CLOCK_MONOTONIC);
          }
        }
      }
    }
    if ((b0 & 0x80) || done) {
      events += in_message;
      messages += in_message > 0;
      in_message = 0;
    }
  }
  last = now(CLOCK_MONOTONIC);
  printf("%.6f %ld %ld %.3f\n", last - first, events, messages, now(CLOCK_PROCESS_CPUTIME_ID) - cpu_start);
  close(sock);
  return 0;
}
