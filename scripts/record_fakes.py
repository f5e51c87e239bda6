"""Loopback fakes for scripts/record_runs.sh: a WHOIS server and an HTTP server
(RDAP, the language-model API). Writes "WHOIS_PORT HTTP_PORT" to the file named
by the first argument, then serves until killed."""
import http.server
import json
import socketserver
import sys
import threading

REGISTERED = (
    "   Domain Name: {d}\r\n   Registrar: Example Registrar, Inc.\r\n"
    "   Creation Date: 2001-08-14T04:00:00Z\r\n   Registry Expiry Date: 2030-08-13T04:00:00Z\r\n"
    "   Name Server: A.IANA-SERVERS.NET\r\n   DNSSEC: unsigned\r\n")


class Whois(socketserver.StreamRequestHandler):
    def handle(self):
        q = self.rfile.readline().decode("utf-8", "replace").strip()
        if "free" in q:
            self.wfile.write(('No match for "%s".\r\n' % q.upper()).encode())
        else:
            self.wfile.write(REGISTERED.format(d=q.upper()).encode())


EXPIRED = ["cloudnest.com", "brightpixel.io", "datavault.ai", "swiftcart.com", "greenleaf.net", "mintflow.io"]

SUGGESTIONS = [
    {"domain": "cloudpay.io", "reasoning": "Short and clear"},
    {"domain": "paycloud.com", "reasoning": "Flips the words"},
    {"domain": "freepay.ai", "reasoning": "Free sounds good"},
]


class Http(http.server.BaseHTTPRequestHandler):
    def reply(self, status, body, kind="application/json"):
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if self.path.startswith("/domain-name-search/"):
            # The expired-names listing site.
            rows = "".join('<tr><td class="field_domain"><a href="#">%s</a></td></tr>' % d for d in EXPIRED)
            self.reply(200, "<table>%s</table>" % rows, "text/html")
            return
        self.reply(404, '{"errorCode":404}')

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path.endswith("/v1/messages"):
            text = json.dumps(SUGGESTIONS)
            self.reply(200, json.dumps({"content": [{"type": "text", "text": text}]}))
        else:
            self.reply(404, "{}")

    def log_message(self, *args):
        pass


class Tcp(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


class Web(http.server.ThreadingHTTPServer):
    daemon_threads = True


whois = Tcp(("127.0.0.1", 0), Whois)
web = Web(("127.0.0.1", 0), Http)
threading.Thread(target=whois.serve_forever, daemon=True).start()
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write("%d %d\n" % (whois.server_address[1], web.server_address[1]))
import os
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
web.serve_forever()
