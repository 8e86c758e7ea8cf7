#!/usr/bin/env python3
"""scan_folder through a running `orlesk serve`, as the window and the page ask for it: the
process, its libgit2 and its threads are already up, so only the scan itself is timed. One
call first (it starts libgit2), then RUNS calls per folder; prints "FOLDER WALL_SECONDS" per
call, one line each, for the caller's medians.

Usage: served.py ORLESK_BINARY WORKDIR RUNS FOLDER...
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pty"))
from ws_bench import WebSocket, start_server, wait_answer  # noqa: E402


def main():
    binary, workdir, runs, folders = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    server, port, token = start_server(binary, workdir)
    try:
        ws = WebSocket(port, token)
        wait_answer(ws, ws.call("scan_folder", {"path": folders[0]}))
        for _ in range(runs):
            for folder in folders:
                started = time.perf_counter()
                wait_answer(ws, ws.call("scan_folder", {"path": folder}))
                print(folder, f"{time.perf_counter() - started:.4f}", flush=True)
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
