// A stand-in for msedge.exe, built by install.test.mjs with mingw-w64 and registered under App
// Paths in the test's own Wine prefix. It does what the test needs of the browser: writes its
// command line into "stand-in.txt" in the folder of its --user-data-dir, loads the page that
// --app= names as a browser would (a file:// start page whose refresh leads to the server's
// start URL, fetched over HTTP, then the page's channel opened with the URL's token), writes
// the server's status lines (and any cookie it sets) there too, and stays until a file "close"
// appears in that folder.
#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char profile[MAX_PATH * 3];

static void record(const char* label, const char* text) {
  char path[sizeof profile + 32];
  snprintf(path, sizeof path, "%s\\stand-in.txt", profile);
  FILE* out = fopen(path, "ab");
  if (out == NULL) exit(3);
  fprintf(out, "%s %s\n", label, text);
  fclose(out);
}

static char* utf8(const wchar_t* text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
  char* out = malloc((size_t)n);
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out, n, NULL, NULL);
  return out;
}

static int hex(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// file:///Z:/a%20b/c.html -> Z:\a b\c.html
static void file_path(const char* url, char* path) {
  const char* p = url + strlen("file:///");
  for (; *p; ++p) {
    if (*p == '%' && p[1] && p[2]) {
      *path++ = (char)(hex(p[1]) * 16 + hex(p[2]));
      p += 2;
    } else {
      *path++ = *p == '/' ? '\\' : *p;
    }
  }
  *path = 0;
}

// Sends `request` to 127.0.0.1:`port` and records the answer's status line under `label`, and
// under "cookie" whether its headers set one. Reads only the headers: an accepted upgrade
// keeps the connection open.
static void exchange(int port, const char* request, const char* label) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  struct sockaddr_in address = {0};
  address.sin_family = AF_INET;
  address.sin_port = htons((u_short)port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, (struct sockaddr*)&address, sizeof address) != 0) { record("error", "cannot connect"); return; }
  send(s, request, (int)strlen(request), 0);
  char response[16384] = {0};
  int got = 0;
  int r;
  while (got < (int)sizeof response - 1 && strstr(response, "\r\n\r\n") == NULL &&
         (r = recv(s, response + got, (int)sizeof response - 1 - got, 0)) > 0) {
    got += r;
  }
  closesocket(s);
  char* end = strstr(response, "\r\n");
  if (end == NULL) { record("error", "no answer"); return; }
  *end = 0;
  record(label, response);
  if (strstr(end + 2, "Set-Cookie:") != NULL) record("cookie", label);
}

// Does what a browser does with the start page: follows its refresh to the address without the
// fragment (which never leaves the browser), then opens /ipc presenting the fragment's token.
static void load(const char* app) {
  char path[MAX_PATH * 3];
  char page[4096] = {0};
  if (strncmp(app, "file:///", 8) != 0) { record("error", "--app= is not a file URL"); return; }
  file_path(app, path);
  FILE* in = fopen(path, "rb");
  if (in == NULL) { record("error", "the start page cannot be read"); return; }
  fread(page, 1, sizeof page - 1, in);
  fclose(in);
  // <meta http-equiv="refresh" content="0;url=http://127.0.0.1:PORT/#token=...">
  char* url = strstr(page, "url=http://");
  if (url == NULL) { record("error", "the start page leads nowhere"); return; }
  url += 4;
  *strchr(url, '"') = 0;
  record("refresh", url);
  int port = atoi(url + strlen("http://127.0.0.1:"));
  char* fragment = strchr(url, '#');
  const char* token = fragment != NULL && strncmp(fragment, "#token=", 7) == 0 ? fragment + 7 : "";
  if (fragment != NULL) *fragment = 0;
  const char* target = strchr(url + strlen("http://"), '/');

  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  char request[4096];
  snprintf(request, sizeof request, "GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\n\r\n", target, port);
  exchange(port, request, "status");
  snprintf(request, sizeof request,
           "GET /ipc HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nOrigin: http://127.0.0.1:%d\r\nConnection: Upgrade\r\n"
           "Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
           "Sec-WebSocket-Protocol: orlesk, orlesk.token.%s\r\n\r\n",
           port, port, token);
  exchange(port, request, "upgrade");
}

int main(void) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const char* app = NULL;
  for (int i = 1; i < argc; ++i) {
    char* arg = utf8(argv[i]);
    if (strncmp(arg, "--user-data-dir=", 16) == 0) snprintf(profile, sizeof profile, "%s", arg + 16);
    if (strncmp(arg, "--app=", 6) == 0) app = arg + 6;
  }
  if (profile[0] == 0) return 2;
  for (int i = 1; i < argc; ++i) record("arg", utf8(argv[i]));
  if (app != NULL) load(app);
  record("loaded", "");

  char close_file[sizeof profile + 16];
  snprintf(close_file, sizeof close_file, "%s\\close", profile);
  while (GetFileAttributesA(close_file) == INVALID_FILE_ATTRIBUTES) Sleep(100);
  return 0;
}
