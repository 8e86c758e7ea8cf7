#!/usr/bin/env python3
"""Terminal-session benchmarks through `orlesk serve`, side by side with a raw pseudo terminal.

1. Output throughput: `cat` of a large file in a session, from the first "pty-output" event to
   the last, received by a WebSocket client; against `script -qc "cat FILE" /dev/null`. Also
   the server's CPU time per 100 MB and its resident memory while streaming.
2. Keystroke echo latency: write_to_pty of one character to the "pty-output" event that
   echoes it, over the WebSocket (median and 99th percentile).

A WebSocket message is one object or, when several waited together, an array of them. Each
figure is printed beside its goal in square brackets. The throughput runs PTY_ROUNDS rounds
(default 3); STREAM_CLIENT, when given, is ws_stream.c built, which receives the stream in
place of this client.

Usage: ws_bench.py ORLESK_BINARY FILE WORKDIR [KEYSTROKES [STREAM_CLIENT]]
"""
import base64
import json
import os
import socket
import statistics
import struct
import subprocess
import sys
import threading
import time


class WebSocket:
    """A minimal RFC 6455 client: unfragmented text frames out (masked), any frames in."""

    def __init__(self, port, token):
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (
            f"GET /ipc HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nOrigin: http://127.0.0.1:{port}\r\n"
            f"Sec-WebSocket-Protocol: orlesk, orlesk.token.{token}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n"
        )
        self.sock.sendall(request.encode())
        self.buf = bytearray()
        while b"\r\n\r\n" not in self.buf:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("connection closed during the handshake")
            self.buf += chunk
        head, _, rest = bytes(self.buf).partition(b"\r\n\r\n")
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise RuntimeError("upgrade refused: " + head.decode(errors="replace"))
        self.buf = bytearray(rest)
        self.pos = 0  # where the unread bytes in buf begin
        self.next_id = 1
        self.quickack = False

    def _need(self, n):
        """At least n unread bytes in buf (which may move them to its start)."""
        while len(self.buf) - self.pos < n:
            if self.pos >= 1 << 20:
                del self.buf[:self.pos]
                self.pos = 0
            if self.quickack:
                # Acknowledge at once instead of after the delayed-ACK timer (Linux resets it).
                self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise RuntimeError("connection closed")
            self.buf += chunk

    def frame(self):
        """The next data frame: its first byte and where its payload lies in buf (until the
        next call). Pings are answered on the way; no copy is made of the payload."""
        while True:
            self._need(2)
            length = self.buf[self.pos + 1] & 0x7F
            offset = 2
            if length == 126:
                self._need(4)
                length = int.from_bytes(self.buf[self.pos + 2:self.pos + 4], "big")
                offset = 4
            elif length == 127:
                self._need(10)
                length = int.from_bytes(self.buf[self.pos + 2:self.pos + 10], "big")
                offset = 10
            self._need(offset + length)
            b0 = self.buf[self.pos]
            start = self.pos + offset
            self.pos = start + length
            opcode = b0 & 0x0F
            if opcode == 0x9:  # ping
                self._send_frame(0xA, bytes(self.buf[start:self.pos]))
                continue
            if opcode == 0x8:
                raise RuntimeError("server closed the connection")
            if opcode in (0x1, 0x2, 0x0):
                return b0, start, self.pos

    def recv(self):
        """The opcode (1 text, 2 binary) and payload (bytes) of the next data message."""
        message = bytearray()
        opcode = None
        while True:
            b0, start, end = self.frame()
            opcode = opcode or b0 & 0x0F
            message += self.buf[start:end]
            if b0 & 0x80:
                return opcode, bytes(message)

    def _send_frame(self, opcode, payload):
        mask = os.urandom(4)
        header = bytearray([0x80 | opcode])
        n = len(payload)
        if n < 126:
            header.append(0x80 | n)
        elif n < 65536:
            header.append(0x80 | 126)
            header += struct.pack(">H", n)
        else:
            header.append(0x80 | 127)
            header += struct.pack(">Q", n)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(bytes(header) + mask + masked)

    def objects(self):
        """The messages of the next data message: the elements of a batch, or the one object."""
        opcode, payload = self.recv()
        if opcode == 0x2:
            return output_records(payload)
        message = json.loads(payload)
        return message if isinstance(message, list) else [message]

    def call(self, cmd, args):
        message_id = self.next_id
        self.next_id += 1
        self._send_frame(0x1, json.dumps({"id": message_id, "cmd": cmd, "args": args}).encode())
        return message_id


def start_server(binary, workdir):
    server = subprocess.Popen(
        [binary, "serve", "--port", "0", "--no-open", "--data-dir", os.path.join(workdir, "data")],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=dict(os.environ, SHELL="/bin/sh"))
    url = server.stdout.readline().strip()
    port = int(url.split("//", 1)[1].split("/", 1)[0].split(":")[1])
    token = url.split("#token=", 1)[1]
    return server, port, token


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def output_records(payload):
    """The pty-output events of a binary message: records of the session id's and the text's
    lengths (unsigned 32-bit, big endian), then the id and the text."""
    events = []
    pos = 0
    while pos + 8 <= len(payload):
        id_len, text_len = struct.unpack_from(">II", payload, pos)
        pos += 8
        project_id = payload[pos:pos + id_len].decode()
        text = payload[pos + id_len:pos + id_len + text_len].decode()
        pos += id_len + text_len
        events.append({"event": "pty-output", "payload": {"project_id": project_id, "data": text}})
    return events


class RecordCounter:
    """Counts the records of binary output messages as their bytes arrive, frame by frame,
    without copying the texts."""

    def __init__(self):
        self.header = bytearray()
        self.skip = 0
        self.records = 0

    def feed(self, buf, start, end):
        pos = start
        while pos < end:
            if self.skip:
                step = min(self.skip, end - pos)
                self.skip -= step
                pos += step
                continue
            take = min(8 - len(self.header), end - pos)
            self.header += buf[pos:pos + take]
            pos += take
            if len(self.header) == 8:
                id_len, text_len = struct.unpack(">II", self.header)
                self.header.clear()
                self.skip = id_len + text_len
                self.records += 1


def wait_answer(ws, message_id):
    while True:
        for msg in ws.objects():
            if msg.get("id") == message_id:
                if "err" in msg:
                    raise RuntimeError(msg["err"])
                return msg


def drain_until(ws, needle, timeout=10):
    """Reads messages until pty-output text contains `needle`."""
    deadline = time.monotonic() + timeout
    seen = ""
    while time.monotonic() < deadline:
        for msg in ws.objects():
            if msg.get("event") == "pty-output":
                seen += msg["payload"]["data"]
                if needle in seen:
                    return
    raise RuntimeError(f"never saw {needle!r}")


def cpu_times(pid):
    """User and system CPU seconds of the process so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    tick = os.sysconf("SC_CLK_TCK")
    return int(fields[11]) / tick, int(fields[12]) / tick


class RssSampler:
    """The resident memory of a process, sampled every 0.1 s on a thread of its own until stop()."""

    def __init__(self, pid):
        self.samples = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, args=(pid,), daemon=True)
        self._thread.start()

    def _run(self, pid):
        while not self._stop.is_set():
            self.samples.append(rss_kib(pid))
            time.sleep(0.1)

    def stop(self):
        self._stop.set()
        self._thread.join()
        return self.samples


def throughput(ws, server_pid, path):
    size = os.path.getsize(path)
    user_start, system_start = cpu_times(server_pid)
    cpu_start = user_start + system_start
    client_start = time.process_time()
    ws.call("write_to_pty", {"projectId": "bench", "data": f"cat {path}; echo END-$((6*7))\r"})
    sampler = RssSampler(server_pid)
    first = None
    events = 0
    messages = 0
    in_message = 0  # events of the message being read
    marker = b'{"event":"pty-output"'
    end_mark = b"END-42"
    records = RecordCounter()
    # Counted in place in the client's buffer: copying every payload would cost this client
    # more CPU than the server spends, on a machine where they share two cores. The tail
    # catches what a frame boundary splits. Output comes as binary records; JSON text is
    # counted too, for a server that sends its output as JSON events.
    tail = b""
    opcode = None
    while True:
        b0, start, end = ws.frame()
        buf = ws.buf
        opcode = opcode or b0 & 0x0F
        if opcode == 0x2:
            before = records.records
            records.feed(buf, start, end)
            in_message += records.records - before
        else:
            head = bytes(buf[start:min(end, start + len(marker) - 1)])
            in_message += buf.count(marker, start, end) + (tail + head).count(marker)
        head = bytes(buf[start:min(end, start + len(end_mark) - 1)])
        done = buf.find(end_mark, start, end) >= 0 or end_mark in tail + head
        tail = (tail + bytes(buf[max(start, end - len(marker) + 1):end]))[-(len(marker) - 1):]
        if first is None and in_message:
            first = time.monotonic()
        if b0 & 0x80:
            events += in_message
            messages += in_message > 0
            in_message = 0
            opcode = None
        if done:
            events += in_message
            messages += in_message > 0
            break
    last = time.monotonic()
    samples = sampler.stop()
    user, system = cpu_times(server_pid)
    cpu = user + system - cpu_start
    print(f"  (stream took {last - first:.2f} s; orlesk used {cpu:.2f} s of CPU, "
          f"this client {time.process_time() - client_start:.2f} s)")
    return size / (last - first), events, messages, samples, (cpu, user - user_start, system - system_start)


def stream_throughput(stream, port, token, server_pid, path):
    """throughput(), received by the C client `stream` on a WebSocket of its own (the caller's
    is closed meanwhile: output goes to every page, and an unread page would hold the stream)."""
    size = os.path.getsize(path)
    user_start, system_start = cpu_times(server_pid)
    sampler = RssSampler(server_pid)
    try:
        out = subprocess.run([stream, str(port), token, "bench", f"cat {path}; echo END-$((6*7))", "END-42"],
                             capture_output=True, text=True, check=True).stdout.split()
    finally:
        samples = sampler.stop()
    seconds, events, messages, client_cpu = float(out[0]), int(out[1]), int(out[2]), float(out[3])
    user, system = cpu_times(server_pid)
    user, system = user - user_start, system - system_start
    print(f"  (stream took {seconds:.2f} s; orlesk used {user + system:.2f} s of CPU, "
          f"the C client {client_cpu:.2f} s)")
    return size / seconds, events, messages, samples, (user + system, user, system)


def raw_throughput(path):
    size = os.path.getsize(path)
    start = time.monotonic()
    subprocess.run(["script", "-qc", f"cat {path}", "/dev/null"], stdout=subprocess.DEVNULL, check=True)
    return size / (time.monotonic() - start)


def latency(ws, keystrokes):
    times = []
    for i in range(keystrokes):
        if i % 50 == 0:
            ws.call("write_to_pty", {"projectId": "bench", "data": "\x15"})  # keep the line short
            time.sleep(0.01)
        ch = chr(ord("a") + i % 26)
        start = time.perf_counter()
        ws.call("write_to_pty", {"projectId": "bench", "data": ch})
        echoed = False
        while not echoed:
            echoed = any(msg.get("event") == "pty-output" and ch in msg["payload"]["data"] for msg in ws.objects())
        times.append((time.perf_counter() - start) * 1000)
    times.sort()
    return statistics.median(times), times[min(len(times) - 1, int(len(times) * 0.99))]


def main():
    binary, path, workdir = sys.argv[1], sys.argv[2], sys.argv[3]
    keystrokes = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
    stream = sys.argv[5] if len(sys.argv) > 5 else None
    server, port, token = start_server(binary, workdir)
    try:
        ws = WebSocket(port, token)
        wait_answer(ws, ws.call("open_shell", {"projectId": "bench", "path": workdir}))
        ws.call("write_to_pty", {"projectId": "bench", "data": "echo READY-$((2+3))\r"})
        drain_until(ws, "READY-5")
        rss_before = rss_kib(server.pid)
        print("machine load average (1, 5, 15 min): " + ", ".join(f"{x:.2f}" for x in os.getloadavg()))
        # Raw runs before and after the session run; the faster counts (the machine is shared).
        # Rounds of raw, session, raw: each round's session against the faster raw run beside
        # it (the machine is shared, and its speed moves between runs); the median round counts.
        rounds = []
        for _ in range(int(os.environ.get("PTY_ROUNDS", "3"))):
            raw = raw_throughput(path)
            if stream:
                ws.sock.close()
                result = stream_throughput(stream, port, token, server.pid, path)
                ws = WebSocket(port, token)
            else:
                result = throughput(ws, server.pid, path)
            rounds.append((max(raw, raw_throughput(path)), *result))
        mb = 1e6
        size = os.path.getsize(path)
        per = size / 1e8
        print(f"output throughput, {size / mb:.0f} MB file, {len(rounds)} rounds:")
        for raw, rate, events, messages, _, cpu in rounds:
            print(f"  raw pseudo terminal (script -qc cat) {raw / mb:6.1f} MB/s, orlesk session -> WebSocket client "
                  f"{rate / mb:6.1f} MB/s = {rate / raw * 100:3.0f}% of raw ({events} events in {messages} messages), "
                  f"orlesk CPU per 100 MB {cpu[0] / per:.2f} s (user {cpu[1] / per:.2f} s, system {cpu[2] / per:.2f} s)")
        ratio = statistics.median(rate / raw for raw, rate, *_ in rounds)
        cpu = statistics.median(c[0] for *_, c in rounds)
        print(f"  median round: {ratio * 100:.0f}% of raw  [goal: at least 90% of raw]")
        print(f"  median orlesk CPU per 100 MB: {cpu / per:.2f} s  [goal: at most 0.7 s]")
        rss_max = max(max(r[4] or [0]) for r in rounds)
        print(f"  orlesk resident memory: {rss_before / 1024:.1f} MiB before, "
              f"max {rss_max / 1024:.1f} MiB while streaming, {rss_kib(server.pid) / 1024:.1f} MiB after  "
              f"[grew {(rss_max - rss_before) / 1024:.1f} MiB while streaming; goal: flat]")
        time.sleep(0.5)
        # Drop anything still queued before timing keystrokes.
        ws.call("write_to_pty", {"projectId": "bench", "data": "\x15echo SYNC-$((3+4))\r"})
        drain_until(ws, "SYNC-7")
        median, p99 = latency(ws, keystrokes)
        print(f"keystroke echo latency over the WebSocket, {keystrokes} keystrokes:")
        print(f"  median {median:.3f} ms, 99th percentile {p99:.3f} ms  "
              f"[goal: median below 1 ms, 99th percentile below 2 ms]")
        # The same with the client acknowledging every segment at once: what remains when a
        # sender's small writes are not held back waiting for a delayed acknowledgement.
        ws.quickack = True
        median, p99 = latency(ws, keystrokes)
        print(f"  with immediate client ACKs: median {median:.3f} ms, 99th percentile {p99:.3f} ms")
    finally:
        server.terminate()
        server.wait(timeout=10)


if __name__ == "__main__":
    main()
