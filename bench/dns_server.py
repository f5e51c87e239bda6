# A minimal DNS server on loopback UDP for the benchmarks. A name whose first label
# starts with "taken" is delegated: its NS query gets two NS records in the answer
# section, its A query one address, its MX query a mail exchanger when the label
# ends in an even digit (else no records, as its AAAA query). Every other name
# gets NXDOMAIN. Prints its port, then serves.
import socket
import struct


def question(message):
    """The question's labels and where the question ends, or None."""
    labels, at = [], 12
    while at < len(message):
        n = message[at]
        at += 1
        if n == 0:
            return labels, at + 4
        labels.append(message[at:at + n])
        at += n
    return None


def name(labels):
    return b"".join(bytes([len(l)]) + l for l in labels) + b"\0"


def answer(message):
    if len(message) < 12:
        return None
    found = question(message)
    if not found:
        return None
    labels, end = found
    (qid,) = struct.unpack("!H", message[:2])
    q = message[12:end]
    (qtype,) = struct.unpack("!H", message[end - 4:end - 2])
    label = labels[0].lower() if labels else b""
    if label.startswith(b"taken"):
        records = []
        if qtype == 2:
            for server in (b"ns1", b"ns2"):
                records.append((2, name([server, b"bench-hosting", b"net"])))
        elif qtype == 1:
            records.append((1, bytes([192, 0, 2, sum(label) % 250 + 1])))
        elif qtype == 15 and label[-1:] in b"02468":
            records.append((15, struct.pack("!H", 10) + name([b"mx", b"bench-hosting", b"net"])))
        body = b"".join(struct.pack("!HHHIH", 0xC00C, t, 1, 300, len(d)) + d for t, d in records)
        return struct.pack("!HHHHHH", qid, 0x8180, 1, len(records), 0, 0) + q + body
    return struct.pack("!HHHHHH", qid, 0x8183, 1, 0, 0, 0) + q


sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
sock.bind(("127.0.0.1", 0))
print(sock.getsockname()[1], flush=True)
while True:
    data, peer = sock.recvfrom(1500)
    reply = answer(data)
    if reply:
        sock.sendto(reply, peer)
