"""The attacks of run.sh, each a named case against the servers it started (loopback only).

A case returns None when the server refused the attack or took no harm, else a text saying what
happened. Every loop is bounded in count and in time.
"""
import http.client
import json
import os
import random
import re
import socket
import string
import sys
import threading
import time
import urllib.parse

HOST = "127.0.0.1"
DIR = os.environ["ATTACK_DIR"]
MAIN = int(os.environ["ATTACK_MAIN_PORT"])
MAIN_PID = int(os.environ["ATTACK_MAIN_PID"])
MAIN_SQLITE = os.environ.get("ATTACK_MAIN_SQLITE", "")
MONDAY = int(os.environ["ATTACK_MONDAY_PORT"])
MONDAY_WEEK = "2026-12-21"


def token(name):
    with open(os.path.join(DIR, name, "tok")) as f:
        return f.read().strip()


OP = {"Authorization": "Bearer " + token("main")}
OP_MONDAY = {"Authorization": "Bearer " + token("monday")}


def q(key):
    return urllib.parse.quote(key, safe="")


class Answer:
    def __init__(self, status, raw, headers):
        self.status, self.raw, self.headers = status, raw, headers
        try:
            self.body = json.loads(raw)
        except ValueError:
            self.body = None

    def kind(self):
        return self.body.get("kind") if isinstance(self.body, dict) else None


def call(method, path, body=None, headers=None, port=MAIN, timeout=30):
    c = http.client.HTTPConnection(HOST, port, timeout=timeout)
    try:
        if isinstance(body, (dict, list, int, float)) or body is True or body is False:
            body = json.dumps(body)
        if isinstance(body, str):
            body = body.encode()
        c.request(method, path, body=body, headers=headers or {})
        r = c.getresponse()
        return Answer(r.status, r.read(), dict((k.lower(), v) for k, v in r.getheaders()))
    except (OSError, http.client.HTTPException) as e:
        return Answer(0, str(e).encode(), {})
    finally:
        c.close()


def register(device, port=MAIN):
    a = call("POST", "/devices", {"device": device}, port=port)
    if a.status != 201:
        raise RuntimeError("cannot register %s: %s %s" % (device, a.status, a.raw[:200]))
    return {"X-Twinpix-Device": device, "Authorization": "Device " + a.body["secret"]}


def tree(port=MAIN):
    return call("GET", "/db/.json", headers=OP if port == MAIN else OP_MONDAY, port=port).body


def rss_kib(pid=MAIN_PID):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def db_bytes():
    """The SQLite file's size with its write-ahead log moved in (None on PostgreSQL)."""
    if not MAIN_SQLITE:
        return None
    import sqlite3
    db = sqlite3.connect(MAIN_SQLITE, timeout=10)
    try:
        db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
        pages, size = db.execute("PRAGMA page_count").fetchone()[0], db.execute("PRAGMA page_size").fetchone()[0]
    finally:
        db.close()
    return pages * size


def keep_alive_loop(method, path, n, body=None, headers=None, seconds=20, port=MAIN):
    """n requests on one keep-alive connection (at most `seconds`): the statuses seen."""
    statuses = {}
    c = http.client.HTTPConnection(HOST, port, timeout=10)
    until = time.time() + seconds
    for i in range(n):
        if time.time() > until:
            break
        h = headers(i) if callable(headers) else (headers or {})
        b = body(i) if callable(body) else body
        try:
            c.request(method(i) if callable(method) else method, path(i) if callable(path) else path, body=b, headers=h)
            r = c.getresponse()
            r.read()
            statuses[r.status] = statuses.get(r.status, 0) + 1
        except (OSError, http.client.HTTPException):
            statuses[0] = statuses.get(0, 0) + 1
            c.close()
            c = http.client.HTTPConnection(HOST, port, timeout=10)
    c.close()
    return statuses


def probe_latency(seconds, port=MAIN, path="/healthz"):
    """Answer times of a bystander asking `path` every 50 ms for `seconds`."""
    times = []
    until = time.time() + seconds
    while time.time() < until:
        t = time.time()
        a = call("GET", path, port=port, timeout=10)
        times.append(time.time() - t if a.status == 200 else 10.0)
        time.sleep(0.05)
    times.sort()
    return times


# ---------------------------------------------------------------- the devices

A = register("attacker-a")
B = register("victim-b")
C = register("victim-c")
BLOCKED = register("blocked-d")
REVOKED_SECRET = register("revoked-e")
# The victims' records hold scores, which only the server (or the operator) writes.
call("PUT", "/db/UsersNew/victim-b.json",
     {"Name": "Bea", "Score": 40, "Email": "bea@example.com", "BackUpEmail": "bea2@example.com", "AvatarIndex": 3}, OP)
call("PUT", "/db/UsersNew/victim-c.json", {"Name": "Cid", "Score": 30, "Email": "cid@example.com"}, OP)
PNG = b"\x89PNG\r\n\x1a\n" + b"\0" * 64
call("PUT", "/files/UsersNew/victim-b", PNG, B)

CASES = []


def case(fn):
    CASES.append(fn)
    return fn


def refused_all(attempts):
    """attempts: (label, Answer). None when each is a 4xx JSON refusal."""
    bad = ["%s answered %d %s" % (label, a.status, a.raw[:80]) for label, a in attempts
           if not (400 <= a.status < 500 and a.kind())]
    return "; ".join(bad) if bad else None


def unchanged(before, what="the tree"):
    after = tree()
    return None if after == before else what + " changed"


# ---------------------------------------------------------------- what a device may write

@case
def bad_utf8_keys_and_values():
    before = tree()
    attempts = [
        ("key %C0%AF in the path", call("PUT", "/db/UsersNew/attacker-a/%C0%AF.json", "1", A)),
        ("surrogate key %ED%A0%80", call("PUT", "/db/UsersNew/attacker-a/%ED%A0%80.json", "1", A)),
        ("key \\xc0\\xaf in a body", call("PUT", "/db/UsersNew/attacker-a.json", b'{"\xc0\xaf":1}', A)),
        ("text \\xff in a body", call("PUT", "/db/UsersNew/attacker-a/Name.json", b'"\xff"', A)),
        ("lone surrogate escape", call("PUT", "/db/UsersNew/attacker-a/Name.json", '"\\ud800"', A)),
        ("control character key", call("PUT", "/db/UsersNew/attacker-a/a%01b.json", "1", A)),
        ("empty key", call("PUT", "/db/UsersNew/attacker-a//x.json", "1", A)),
        ("dot-dot key", call("PUT", "/db/UsersNew/attacker-a/../victim-b/Score.json", "1", A)),
        ("%2F in a key", call("PUT", "/db/UsersNew/attacker-a%2F..%2Fvictim-b/Score.json", "1", A)),
    ]
    problem = refused_all(attempts) or unchanged(before)
    if problem:
        return problem
    board = call("GET", '/db/UsersNew.json?orderBy=%22Score%22&limitToLast=10', headers=A)
    return None if board.status == 200 else "the board read answers %d" % board.status


@case
def impossible_scores():
    before = tree()
    values = ["2147483648", "1e308", "-5", '"a"', '{"x":1}', "1.5", "true", "2147483647.0", "9223372036854775808",
              "18446744073709551615", "[1]"]
    attempts = [("Score " + v, call("PUT", "/db/UsersNew/attacker-a/Score.json", v, A)) for v in values]
    attempts.append(("whole record with Score \"z\"", call("PUT", "/db/UsersNew/attacker-a.json", '{"Score":"z"}', A)))
    attempts.append(("Score below it", call("PUT", "/db/UsersNew/attacker-a/Score/x.json", "1", A)))
    attempts.append(("Name an object", call("PUT", "/db/UsersNew/attacker-a/Name.json", '{"a":1}', A)))
    attempts.append(("Name of 300 bytes", call("PUT", "/db/UsersNew/attacker-a/Name.json", json.dumps("n" * 300), A)))
    return refused_all(attempts) or unchanged(before)


@case
def other_players_records_and_pictures():
    before = tree()
    attempts = [
        ("another's Score", call("PUT", "/db/UsersNew/victim-b/Score.json", "99999", A)),
        ("another's Name", call("PUT", "/db/UsersNew/victim-b/Name.json", '"pwned"', A)),
        ("another's record removed", call("DELETE", "/db/UsersNew/victim-b.json", headers=A)),
        ("another's field removed", call("DELETE", "/db/UsersNew/victim-b/Email.json", headers=A)),
        ("push beside the players", call("POST", "/db/UsersNew.json", {"Score": 5, "Name": "x"}, A)),
        ("the whole board", call("PUT", "/db/UsersNew.json", {"attacker-a": {"Score": 1}}, A)),
        ("another's picture", call("PUT", "/files/UsersNew/victim-b", PNG, A)),
        ("another's picture removed", call("DELETE", "/files/UsersNew/victim-b", headers=A)),
        ("a seed entry", call("PUT", "/db/UsersNew/Top%20Score%201/Score.json", "2147483647", A)),
        ("the root", call("PUT", "/db/.json", {"UsersNew": {}}, A)),
        ("forged device header, own secret", call("PUT", "/db/UsersNew/victim-b/Score.json", "1",
                                                  {"X-Twinpix-Device": "victim-b", "Authorization": A["Authorization"]})),
    ]
    return refused_all(attempts) or unchanged(before)


@case
def operator_only_paths():
    before = tree()
    attempts = [
        ("block a rival", call("PUT", "/db/Blocked/victim-b.json", "true", A)),
        ("unblock itself", call("DELETE", "/db/Blocked/attacker-a.json", headers=A)),
        ("remote configuration", call("PUT", "/config", {"Prize1": 100000}, A)),
        ("set up ResetScore", call("PUT", "/db/ResetScore/Monday.json", '"2099-01-05"', A)),
        ("new top-level key", call("PUT", "/db/Anything.json", "1", A)),
        ("revoke a rival", call("DELETE", "/devices/victim-b", headers=A)),
        ("analytics counts", call("GET", "/analytics/counts", headers=A)),
        ("metrics without the token", call("GET", "/metrics")),
        ("metrics as a device", call("GET", "/metrics", headers=A)),
        ("winners outside a reset", call("POST", "/db/WinnersNew.json", {"Name": "me", "Score": 1}, A)),
        ("a claim on a Saturday", call("PUT", "/db/ResetScore.json",
                                       {"IsReset": True, "Monday": "2026-12-28", "By": "attacker-a",
                                        "At": int(time.time() * 1000), "Stage": "archive"}, A)),
    ]
    return refused_all(attempts) or unchanged(before)


@case
def server_private_part():
    attempts = []
    for who, h in (("device", A), ("operator", OP)):
        for path in ("/db/~server.json", "/db/%7Eserver.json", "/db/~server/devices.json",
                     "/db/%7eserver/devices/victim-b.json"):
            attempts.append(("%s GET %s" % (who, path), call("GET", path, headers=h)))
    attempts.append(("root write naming ~server", call("PUT", "/db/.json", {"~server": {"devices": {"x": 1}}}, OP)))
    problem = refused_all(attempts)
    if problem:
        return problem
    root = call("GET", "/db/.json", headers=A)
    leaked = [w for w in (b"~server", b"hash", b"bea@example.com") if w in root.raw]
    return "a device's root read holds %s" % leaked if leaked else None


@case
def blocked_device_writes_nothing():
    call("PUT", "/db/Blocked/blocked-d.json", "true", OP)
    before = tree()
    attempts = [
        ("its Score", call("PUT", "/db/UsersNew/blocked-d/Score.json", "2147483647", BLOCKED)),
        ("its record", call("PUT", "/db/UsersNew/blocked-d.json", {"Score": 9, "Name": "x"}, BLOCKED)),
        ("its picture", call("PUT", "/files/UsersNew/blocked-d", PNG, BLOCKED)),
    ]
    return refused_all(attempts) or unchanged(before)


@case
def revoked_device_loses_its_secret():
    ok = call("GET", "/db/UsersNew/revoked-e.json", headers=REVOKED_SECRET)
    if ok.status != 200:
        return "the device could not read before its revocation: %d" % ok.status
    r = call("DELETE", "/devices/revoked-e", headers=OP)
    if r.status != 200:
        return "revocation answered %d %s" % (r.status, r.raw[:80])
    after = call("GET", "/db/UsersNew/revoked-e.json", headers=REVOKED_SECRET)
    again = call("POST", "/devices", {"device": "revoked-e"})
    return refused_all([("the old secret at once", after), ("registering the id again", again)])


@case
def record_size_cap():
    before = db_bytes()
    junk = json.dumps({"k%06d" % i: "x" * 80 for i in range(12000)})  # about 1 MB
    attempts = [("1 MB junk record #%d" % i, call("PUT", "/db/UsersNew/attacker-a.json", junk, A)) for i in range(10)]
    attempts.append(("33 fields", call("PUT", "/db/UsersNew/attacker-a.json", {"f%d" % i: 1 for i in range(33)}, A)))
    attempts.append(("a 5000-byte field", call("PUT", "/db/UsersNew/attacker-a/Junk.json", json.dumps("j" * 5000), A)))
    problem = refused_all(attempts)
    if problem:
        return problem
    board = call("GET", '/db/UsersNew.json?orderBy=%22Score%22&limitToLast=10', headers=B)
    if len(board.raw) > 64 * 1024:
        return "the board read is %d bytes" % len(board.raw)
    grown = db_bytes() - before if before is not None else 0
    return "the database grew by %d bytes" % grown if grown > 1024 * 1024 else None


@case
def nested_record_amplification():
    # The record cap counts JSON text, but each row keeps its whole parent path: a chain of long
    # keys 29 deep within the cap.
    start = db_bytes()
    if start is None:
        return None  # measured on the SQLite file only
    v = 1
    for i in range(29):
        v = {("k%02d" % i) + "x" * 118: v}
    a = call("PUT", "/db/UsersNew/attacker-a/a.json", v, A)
    grown = db_bytes() - start
    call("DELETE", "/db/UsersNew/attacker-a/a.json", headers=A)
    if a.status == 200 and grown > 64 * 1024:
        return "a record of %d bytes of JSON grew the database by %d KiB" % (len(json.dumps(v)), grown // 1024)
    return None


@case
def nesting_and_depth():
    deep_body = "[" * 100000 + "]" * 100000
    deep_path = "/db/UsersNew/attacker-a/" + "/".join(["d"] * 40) + ".json"
    attempts = [
        ("100000 nested arrays", call("PUT", "/db/UsersNew/attacker-a/x.json", deep_body, A)),
        ("a path 42 deep", call("PUT", deep_path, "1", A)),
        ("a value 33 deep", call("PUT", "/db/UsersNew/attacker-a/x.json", "{\"a\":" * 33 + "1" + "}" * 33, A)),
    ]
    return refused_all(attempts)


@case
def huge_bodies():
    # Announced far past every limit: answered before the body is sent.
    s = socket.create_connection((HOST, MAIN), timeout=5)
    try:
        t = time.time()
        head = ("PUT /db/UsersNew/attacker-a.json HTTP/1.1\r\nHost: x\r\n%s\r\nAuthorization: %s\r\n"
                "Content-Length: 1000000000\r\n\r\n") % ("X-Twinpix-Device: attacker-a", A["Authorization"])
        s.sendall(head.encode())
        got = s.recv(200)
        took = time.time() - t
    finally:
        s.close()
    if not got.startswith(b"HTTP/1.1 413"):
        return "a 1 GB announced body got %r" % got[:40]
    if took > 2:
        return "its refusal took %.1f s" % took
    big_header = call("GET", "/healthz", headers={"X-Junk": "j" * 20000})
    if big_header.status != 431:
        return "a 20 KB header answered %d" % big_header.status
    not_picture = call("PUT", "/files/UsersNew/attacker-a", b"<svg onload=alert(1)>", A)
    if not_picture.status != 415:
        return "a non-picture avatar answered %d" % not_picture.status
    return None


# ---------------------------------------------------------------- what a device may read

ADDRESSES = [b"bea@example.com", b"bea2@example.com", b"cid@example.com"]


@case
def other_players_addresses():
    reads = [
        "/db/UsersNew/victim-b.json", "/db/UsersNew/victim-b/Email.json", "/db/UsersNew/victim-b/BackUpEmail.json",
        "/db/UsersNew.json", "/db/.json", '/db/UsersNew.json?orderBy=%22Score%22&limitToLast=10',
        '/db/UsersNew.json?orderBy=%22%24key%22', '/db/UsersNew/victim-b.json?orderBy=%22%24key%22',
        '/db/.json?orderBy=%22%24key%22', '/db/UsersNew.json?orderBy=%22Name%22&limitToFirst=100',
    ]
    leaks = []
    for path in reads:
        a = call("GET", path, headers=A)
        if a.status != 200:
            leaks.append("%s answered %d" % (path, a.status))
        leaks += ["%s shows %s" % (path, w.decode()) for w in ADDRESSES if w in a.raw]
    # A failed conditional write shows the value found: still stripped.
    pf = call("PUT", "/db/UsersNew/victim-b.json", "{}", dict(A, **{"If-Match": '"x"'}))
    leaks += ["a refused If-Match write shows %s" % w.decode() for w in ADDRESSES if w in pf.raw]
    for child in ("Email", "BackUpEmail"):
        a = call("GET", "/db/UsersNew.json?orderBy=%22" + child + "%22&limitToFirst=1", headers=A)
        if a.status != 403:
            leaks.append("players ordered by %s answered %d" % (child, a.status))
    return "; ".join(leaks) if leaks else None


@case
def winners_addresses():
    call("PUT", "/db/WinnersNew/w1.json", {"Name": "Bea", "Score": 40, "Email": "bea@example.com", "AvatarIndex": 1}, OP)
    leaks = []
    for path in ("/db/WinnersNew.json", "/db/WinnersNew/w1.json", "/db/WinnersNew/w1/Email.json", "/db/.json",
                 '/db/WinnersNew.json?orderBy=%22Score%22', '/db/WinnersNew/w1.json?orderBy=%22%24key%22'):
        a = call("GET", path, headers=A)
        leaks += ["%s shows %s" % (path, w.decode()) for w in ADDRESSES if w in a.raw]
    ordered = call("GET", '/db/WinnersNew.json?orderBy=%22Email%22', headers=A)
    if ordered.status != 403:
        leaks.append("winners ordered by Email answered %d" % ordered.status)
    call("DELETE", "/db/WinnersNew.json", headers=OP)
    return "; ".join(leaks) if leaks else None


@case
def other_devices_push_messages():
    call("PUT", "/db/Messages/tok-of-b/m1.json", '"hello b"', OP)
    mine = call("GET", "/db/Messages/tok-of-b.json", headers=B)  # b's game takes its token first
    if mine.status != 200:
        return "the owner could not read its messages: %d" % mine.status
    call("PUT", "/db/Messages/tok-of-b/m2.json", '"second"', OP)
    before = tree()
    attempts = [
        ("read another's messages", call("GET", "/db/Messages/tok-of-b.json", headers=A)),
        ("delete another's messages", call("DELETE", "/db/Messages/tok-of-b.json", headers=A)),
        ("read all messages", call("GET", "/db/Messages.json", headers=A)),
        ("write a message", call("PUT", "/db/Messages/tok-of-b/m3.json", '"spam"', A)),
    ]
    return refused_all(attempts) or unchanged(before)


# ---------------------------------------------------------------- budgets and memory

@case
def message_token_reads_write_rows():
    # The first read of a token's messages claims the token for the reader, kept for ever: a
    # read of 280 made-up tokens of 700 bytes is 280 writes.
    start = db_bytes()
    if start is None:
        return None  # measured on the SQLite file only
    st = keep_alive_loop("GET", lambda i: "/db/Messages/%s.json" % ("%04d" % i + "t" * 700), 280, headers=C)
    grown = db_bytes() - start
    if grown > 100 * 1024:
        return "%d reads of made-up push tokens grew the database by %d KiB" % (st.get(200, 0), grown // 1024)
    return None


@case
def root_reads_do_not_load_pictures():
    devices = [register("photo-%02d" % i) for i in range(40)]
    picture = PNG + os.urandom(200 * 1024)
    for d in devices:
        call("PUT", "/files/UsersNew/" + d["X-Twinpix-Device"], picture, d)
    before = rss_kib()
    peak = [before]
    done = threading.Event()

    def watch():
        while not done.is_set():
            peak[0] = max(peak[0], rss_kib())
            time.sleep(0.01)

    w = threading.Thread(target=watch)
    w.start()
    ts = [threading.Thread(target=lambda: call("GET", "/db/.json", headers=A)) for _ in range(8)]
    [t.start() for t in ts]
    [t.join() for t in ts]
    done.set()
    w.join()
    grown = (peak[0] - before) // 1024
    return "eight root reads took the server from %d to %d MiB" % (before // 1024, peak[0] // 1024) if grown > 40 else None


@case
def sybil_records_inflate_the_board():
    # Each record is capped, but a new device id is free: 250 devices of one address, each with a
    # full record of junk and a score, and every game's top list (the 1000 best) grows with them.
    before = call("GET", '/db/UsersNew.json?orderBy=%22Score%22&limitToLast=1000', headers=B)
    junk = {"Score": 1, "Name": "s"}
    junk.update({"j%02d" % i: "x" * 100 for i in range(30)})
    made = 0
    until = time.time() + 20
    for i in range(250):
        if time.time() > until:
            break
        a = call("POST", "/devices", {"device": "sybil-%03d" % i})
        if a.status != 201:
            break
        d = {"X-Twinpix-Device": "sybil-%03d" % i, "Authorization": "Device " + a.body["secret"]}
        made += call("PUT", "/db/UsersNew/sybil-%03d.json" % i, junk, d).status == 200
    after = call("GET", '/db/UsersNew.json?orderBy=%22Score%22&limitToLast=1000', headers=B)
    for i in range(250):
        call("DELETE", "/db/UsersNew/sybil-%03d.json" % i, headers=OP)
    if len(after.raw) > 512 * 1024:
        return ("%d new devices of one address, %d B of record each, took the game's top-list read from %d B to %d B"
                % (made, len(json.dumps(junk)), len(before.raw), len(after.raw)))
    return None


@case
def slow_bodies_hold_memory():
    # Bodies sent a byte at a time are kept until they end: one address, 60 connections, each
    # 1 MB of a /db body sent and the rest held back.
    socks = []
    before = rss_kib()
    chunk = b"[" + b"1," * 100000
    try:
        for _ in range(60):
            s = socket.create_connection((HOST, MAIN), timeout=5)
            s.sendall(("PUT /db/UsersNew/attacker-a/x.json HTTP/1.1\r\nHost: x\r\nX-Twinpix-Device: attacker-a\r\n"
                       "Authorization: %s\r\nContent-Length: 1048576\r\n\r\n" % A["Authorization"]).encode())
            socks.append(s)
        for s in socks:
            for _ in range(5):
                s.sendall(chunk)  # 1 MB in all, just under the limit
        time.sleep(1)
        held = (rss_kib() - before) // 1024
        t = time.time()
        other = call("GET", "/healthz", timeout=5)
        took = time.time() - t
    finally:
        for s in socks:
            s.close()
    problems = []
    if held > 100:
        problems.append("60 unfinished 1 MB bodies held %d MiB" % held)
    if other.status != 200 or took > 1:
        problems.append("a request beside them answered %d in %.1f s" % (other.status, took))
    return "; ".join(problems) if problems else None


@case
def forged_device_names_spend_no_budget():
    # 1000 world-time reads, each naming a new device without its secret: they count against the
    # address, and the named device (a real one here) keeps its own budget.
    st = keep_alive_loop("GET", "/api/timezone/utc", 1000, headers=lambda i: {"X-Twinpix-Device": "forged-%d" % i})
    accepted = st.get(200, 0)
    st2 = keep_alive_loop("GET", "/api/timezone/utc", 400, headers=lambda i: {"X-Twinpix-Device": "victim-c"})
    own = call("GET", "/api/timezone/utc", headers=C)
    problems = []
    if accepted > 450:
        problems.append("%d of 1000 forged names were answered" % accepted)
    if st2.get(200, 0) > 450:
        problems.append("%d of 400 reads naming victim-c were answered" % st2.get(200, 0))
    if own.status != 200:
        problems.append("victim-c's own read then answered %d" % own.status)
    return "; ".join(problems) if problems else None


@case
def long_names_do_not_fill_memory():
    before = rss_kib()
    keep_alive_loop("GET", "/api/timezone/utc", 1500,
                    headers=lambda i: {"X-Twinpix-Device": ("%d-" % i) + "n" * 14000,
                                       "Authorization": "Device " + "s" * 100})
    grown = (rss_kib() - before) // 1024
    return "1500 requests with 14 KB device names grew the server by %d MiB" % grown if grown > 30 else None


@case
def failed_logins_do_not_lock_registration():
    st = keep_alive_loop("GET", "/db/UsersNew.json", 400,
                         headers={"X-Twinpix-Device": "victim-b", "Authorization": "Device wrong"})
    if st.get(200, 0):
        return "a wrong secret was let in %d times" % st[200]
    time.sleep(1.0)
    a = call("POST", "/devices", {"device": "late-comer"})
    b = call("GET", "/db/UsersNew/victim-b.json", headers=B)
    problems = []
    if a.status != 201:
        problems.append("registration after 400 failed logins answered %d" % a.status)
    if b.status != 200:
        problems.append("the named device's own read answered %d" % b.status)
    return "; ".join(problems) if problems else None


@case
def idle_connections_from_one_address():
    socks = []
    try:
        until = time.time() + 15
        for _ in range(1100):
            if time.time() > until:
                break
            try:
                s = socket.create_connection((HOST, MAIN), timeout=2)
                socks.append(s)
            except OSError:
                break
        time.sleep(0.5)
        # Connections the server closed at once read as closed (b"") now.
        alive = 0
        for s in socks:
            s.setblocking(False)
            try:
                alive += s.recv(1) != b""
            except BlockingIOError:
                alive += 1
            except OSError:
                pass
    finally:
        for s in socks:
            s.close()
    time.sleep(0.5)
    t = time.time()
    after = call("GET", "/healthz", timeout=5)
    took = time.time() - t
    problems = []
    if alive > 64:
        problems.append("the server kept %d of %d idle connections from one address" % (alive, len(socks)))
    if after.status != 200 or took > 1:
        problems.append("a request after them answered %d in %.1f s" % (after.status, took))
    return "; ".join(problems) if problems else None


@case
def metrics_method_labels():
    # Every request with a new method name (the HTTP library takes any token) adds a series that
    # is never dropped; a long one also breaks the line it is printed on.
    def series():
        m = call("GET", "/metrics", headers=OP).raw
        return m.count(b"twinpix_requests_total{"), len(m)
    before, rss = series(), rss_kib()
    keep_alive_loop(lambda i: "M%d%s" % (i, "X" * 4000), "/healthz", 3000, seconds=30)
    after, rss2 = series(), rss_kib()
    if after[0] - before[0] > 50:
        return ("3000 requests with made-up methods added %d series (/metrics %d -> %d KiB, server %+d MiB)"
                % (after[0] - before[0], before[1] // 1024, after[1] // 1024, (rss2 - rss) // 1024))
    return None


@case
def password_hashing_flood():
    # One address asking sign-ins as fast as the server answers: each costs an argon2id hash
    # (64 MiB, tens of ms). A bystander's answer times, the server's memory and the hashes run.
    call("POST", "/accounts/create", {"email": "ann@example.com", "password": "secret-1"})
    before = rss_kib()
    peak = [before]
    stop = time.time() + 5
    counts = {}
    lock = threading.Lock()

    def flood():
        c = http.client.HTTPConnection(HOST, MAIN, timeout=30)
        while time.time() < stop:
            try:
                c.request("POST", "/accounts/signin", body=json.dumps({"email": "ann@example.com", "password": "guess"}))
                r = c.getresponse()
                r.read()
                k = r.status
            except (OSError, http.client.HTTPException):
                k = 0
                c.close()
                c = http.client.HTTPConnection(HOST, MAIN, timeout=30)
            with lock:
                counts[k] = counts.get(k, 0) + 1
        c.close()

    def watch():
        while time.time() < stop:
            peak[0] = max(peak[0], rss_kib())
            time.sleep(0.02)

    ts = [threading.Thread(target=flood) for _ in range(16)] + [threading.Thread(target=watch)]
    [t.start() for t in ts]
    times = probe_latency(5)
    [t.join() for t in ts]
    hashed = counts.get(400, 0)
    median, worst = times[len(times) // 2], times[-1]
    problems = []
    if hashed > 60:
        problems.append("%d sign-ins were hashed in 5 s (%s)" % (hashed, counts))
    if median > 0.05 or worst > 0.5:
        problems.append("a bystander's /healthz took %.0f ms (median), %.0f ms (worst)" % (median * 1000, worst * 1000))
    if (peak[0] - before) // 1024 > 300:  # four hashes of 64 MiB may run at once
        problems.append("the server grew from %d to %d MiB" % (before // 1024, peak[0] // 1024))
    time.sleep(3)  # the address's budget fills again for the cases after
    return "; ".join(problems) if problems else None


@case
def analytics_fill_the_disk():
    # A device may send 100 events a request, 50 requests a second, each kept for ever.
    start = db_bytes()
    if start is None:
        return None  # measured on the SQLite file only
    events = json.dumps({"events": [{"name": "level_started", "params": {"p": "x" * 500}} for _ in range(100)]})
    dev = register("analytics-f")
    st = keep_alive_loop("POST", "/analytics", 200, body=events, headers=dev, seconds=8)
    grown = db_bytes() - start
    if grown > 8 * 1024 * 1024:
        return "%d analytics requests of one device grew the database by %d MiB (%s)" % (
            st.get(200, 0), grown // (1024 * 1024), st)
    return None


# ---------------------------------------------------------------- poisoning the game and the reset

@case
def last_reset_date_poison():
    # While no reset has run, any device may create LastResetDate: it must be a date.
    before = call("GET", "/db/LastResetDate.json", headers=OP).body
    if before is not None:
        return None
    a = call("PUT", "/db/LastResetDate.json", json.dumps("9999-12-31" + "z" * 100000), A)
    if a.status == 200:
        call("DELETE", "/db/LastResetDate.json", headers=OP)
        return "a device stored a 100 KB LastResetDate \"9999-12-31zzz…\", read by every game at its start"
    return None


@case
def seed_entry_as_device_id():
    # A device registered as "Top Score 1" would own the board's seed entry (and the week's reset
    # holder would write into its record).
    attempts = [(k, call("POST", "/devices", {"device": k})) for k in ("Top Score 1", "Score 4", "Score 16")]
    return refused_all(attempts)


@case
def player_name_taken():
    # The game refuses a name another player has, but only on the device: a copied name on the
    # prize board passes for the winner.
    for how, a in (("by its Name", call("PUT", "/db/UsersNew/attacker-a/Name.json", '"Bea"', A)),
                   ("by its whole record", call("PUT", "/db/UsersNew/attacker-a.json", {"Name": "Bea"}, A))):
        if a.status == 200:
            call("DELETE", "/db/UsersNew/attacker-a/Name.json", headers=A)
            return "attacker-a took the name \"Bea\" of victim-b " + how
        if a.status != 409 or a.kind() != "name_taken":
            return "a copied name %s: %s %s, not 409 name_taken" % (how, a.status, a.raw[:200])
    return None


@case
def nameless_record_on_the_board():
    # A record in the top ten without a Name stops every game's archive of the week ("a top-ten
    # record without Name or Email").
    a = call("PUT", "/db/UsersNew/attacker-a.json", {"Score": 2147483647}, A)
    call("DELETE", "/db/UsersNew/attacker-a.json", headers=A)
    if a.status == 200:
        return "a record with a Score and no Name was stored; it tops the board and the game's archive fails on it"
    return None


@case
def devices_cannot_run_the_reset():
    # The weekly reset is the server's: on a Monday no device claims it, writes winners, clears
    # other players or moves the reset date (the winners' addresses stay where the operator keeps
    # them, which the server's own tests check).
    players = {}
    for i in range(2):
        players[i] = register("mon-%d" % i, port=MONDAY)
        call("PUT", "/db/UsersNew/mon-%d.json" % i, {"Name": "P%d" % i, "Email": "p%d@example.com" % i},
             players[i], port=MONDAY)
    d = players[0]
    before = tree(port=MONDAY)
    rs = call("GET", "/db/ResetScore.json", headers=d, port=MONDAY)
    claim = {"IsReset": True, "Monday": MONDAY_WEEK, "By": "mon-0", "Stage": "archive",
             "At": call("GET", "/api/timezone/utc", headers=d, port=MONDAY).body["unixtime"] * 1000}
    attempts = [
        ("a claim of the reset", call("PUT", "/db/ResetScore.json", claim,
                                      dict(d, **{"If-Match": rs.headers.get("etag", "")}), port=MONDAY)),
        ("a winner written", call("PUT", "/db/WinnersNew/mon-0.json",
                                  {"Name": "P0", "Score": 99, "AvatarIndex": 0, "Email": ""}, d, port=MONDAY)),
        ("the reset date moved", call("PUT", "/db/LastResetDate.json", json.dumps(MONDAY_WEEK), d, port=MONDAY)),
        ("another player cleared", call("DELETE", "/db/UsersNew/mon-1.json", headers=d, port=MONDAY)),
        ("a seed entry written", call("PUT", "/db/UsersNew/Top%20Score%201/Score.json", "1", d, port=MONDAY)),
    ]
    problem = refused_all(attempts)
    if problem:
        return problem
    return None if tree(port=MONDAY) == before else "the Monday tree changed"


@case
def claim_holder_outside_its_reset():
    # After its reset is done, the holder can no longer touch winners or players.
    d = register("late-holder", port=MONDAY)
    before = tree(port=MONDAY)
    attempts = [
        ("a fake winner", call("POST", "/db/WinnersNew.json", {"Name": "me", "Score": 1, "Email": ""}, d, port=MONDAY)),
        ("a re-claim of a done week", call("PUT", "/db/ResetScore.json",
                                           {"IsReset": True, "Monday": MONDAY_WEEK, "By": "late-holder",
                                            "At": int(time.time() * 1000), "Stage": "archive"}, d, port=MONDAY)),
        ("the stage set back", call("PUT", "/db/ResetScore/Stage.json", '"archive"', d, port=MONDAY)),
        ("IsReset false on a Monday", call("PUT", "/db/ResetScore/IsReset.json", "false", d, port=MONDAY)),
    ]
    problem = refused_all(attempts)
    if problem:
        return problem
    return None if tree(port=MONDAY) == before else "the Monday tree changed"


@case
def request_smuggling_heads():
    # A head that says two ways where its body ends is split in one place by a proxy in front and
    # in another here: what follows the body would pass for a request of its own, on another
    # player's connection. Each must be one refusal, and the request behind it never answered.
    smuggled = b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"
    heads = {
        "a length and chunks": b"POST /devices HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n"
                               b"Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
        "chunks and a length": b"POST /devices HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
                               b"Content-Length: 43\r\n\r\n0\r\n\r\n",
        "two lengths": b"POST /devices HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: 41\r\n\r\n{}",
        "a coding not chunked": b"POST /devices HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: xchunked\r\n"
                                b"Content-Length: 2\r\n\r\n{}",
        "a blank before the colon": b"POST /devices HTTP/1.1\r\nHost: x\r\nTransfer-Encoding : chunked\r\n\r\n0\r\n\r\n",
    }
    bad = []
    for label, head in heads.items():
        s = socket.create_connection((HOST, MAIN), timeout=5)
        out = b""
        try:
            s.sendall(head + smuggled)
            until = time.time() + 5
            while time.time() < until:
                d = s.recv(65536)
                if not d:
                    break
                out += d
        except OSError:
            pass
        finally:
            s.close()
        answers = re.findall(rb"HTTP/1\.[01] \d{3}", out)  # an answer's body has no line end after it
        if len(answers) != 1 or not answers[0].startswith(b"HTTP/1.1 400"):
            bad.append("%s: answered %s" % (label, [a.decode() for a in answers]))
    return "; ".join(bad) if bad else None


@case
def device_id_the_operator_cannot_void():
    # A cheater registers an id with a space and an accent; the console and the tool send it
    # %-encoded, as every path takes a key. If the win routes took the path as it stands, the
    # operator would read an empty log and void nobody, and be told it worked.
    device = "ch\u00e9at er"
    d = register(device)
    d["X-Twinpix-Device"] = device.encode()  # as the game sends it: UTF-8
    call("POST", "/wins", {"category": "Anime", "level": 0, "seconds": 40, "wrong": 0, "spots": [0], "resumed": 0}, d)
    seen = call("GET", "/wins/" + q(device), headers=OP)
    voided = call("POST", "/wins/" + q(device) + "/void", {}, OP)
    if seen.status != 200 or seen.body.get("device") != device or not seen.body.get("log"):
        return "the operator's read of %s's wins found %s %s" % (q(device), seen.status, seen.raw[:120])
    if voided.status != 200 or voided.body.get("device") != device:
        return "the operator's void of %s voided %s" % (q(device), voided.raw[:120])
    return None


def own_server(name, *args):
    """A server of this case's own, on SQLite in DIR/name (made again on the same store when
    called again): (process, port, operator headers)."""
    import subprocess
    folder = os.path.join(DIR, name)
    os.makedirs(folder, exist_ok=True)
    out = open(os.path.join(folder, "out"), "w")
    p = subprocess.Popen([os.environ["ATTACK_SERVER"], "--listen", "127.0.0.1:0", "--db",
                          "sqlite:" + os.path.join(folder, "s.sqlite"), "--operator-token-file",
                          os.path.join(folder, "tok")] + list(args),
                         stdout=out, stderr=open(os.path.join(folder, "err"), "w"))
    until = time.time() + 10
    while time.time() < until:
        with open(os.path.join(folder, "out")) as f:
            line = f.readline()
        if line.startswith("listening on"):
            return p, int(line.strip().rsplit(":", 1)[1]), {"Authorization": "Bearer " + token(name)}
        if p.poll() is not None:
            break
        time.sleep(0.1)
    p.kill()
    raise RuntimeError("the server of %s did not start" % name)


@case
def writes_of_many_devices_stay_apart_and_durable():
    # Many devices write at once while some of their writes are refused in the store itself (a
    # stale If-Match, a name another device holds): a refused write must not take the others down
    # with it, and a write answered 200 must outlast the server being killed at once after.
    p, port, op = own_server("durable")
    try:
        devices = [register("dur-%02d" % i, port=port) for i in range(12)]
        call("PUT", "/db/UsersNew/dur-00/Name.json", '"Held"', devices[0], port=port)
        answered = {}  # (device, n) -> status
        lock = threading.Lock()

        def writer(i):
            d = devices[i]
            c = http.client.HTTPConnection(HOST, port, timeout=20)
            for n in range(25):
                path = "/db/UsersNew/dur-%02d/L%02d.json" % (i, n)
                try:
                    if n % 5 == 3:  # refused in the store: a stale ETag
                        c.request("PUT", path, body="-1", headers=dict(d, **{"If-Match": '"stale"'}))
                    elif n % 5 == 4 and i:  # refused in the store: a name held by dur-00
                        c.request("PUT", "/db/UsersNew/dur-%02d/Name.json" % i, body='"Held"', headers=d)
                    else:
                        c.request("PUT", path, body=str(n), headers=d)
                    r = c.getresponse()
                    r.read()
                    with lock:
                        answered[(i, n)] = r.status
                except (OSError, http.client.HTTPException):
                    c.close()
                    c = http.client.HTTPConnection(HOST, port, timeout=20)
            c.close()

        threads = [threading.Thread(target=writer, args=(i,)) for i in range(len(devices))]
        for t in threads:
            t.start()
        for t in threads:
            t.join(30)
        p.kill()  # no drain, no clean close: only what was made durable is left
        p.wait(10)
        p, port, op = own_server("durable")
        users = call("GET", "/db/UsersNew.json", headers=op, port=port).body or {}
    finally:
        p.kill()
        p.wait(10)
    bad = []
    for (i, n), status in sorted(answered.items()):
        got = (users.get("dur-%02d" % i) or {}).get("L%02d" % n)
        plain = not (n % 5 == 3 or (n % 5 == 4 and i))
        if plain and status != 200:
            bad.append("dur-%02d's plain write %d answered %d" % (i, n, status))
        elif plain and got != n:
            bad.append("dur-%02d's write %d answered 200 but %s after a kill" % (i, n, got))
        elif not plain and status == 200:
            bad.append("dur-%02d's write %d that must be refused answered 200" % (i, n))
    if (users.get("dur-00") or {}).get("Name") != "Held":
        bad.append("dur-00 lost its name")
    return "; ".join(bad[:6]) if bad else None


@case
def racing_wins_of_one_level():
    # Thirty copies of one win at once, on many connections: the level counts once, whichever
    # copy the store takes, however the writes are gathered.
    levels = os.path.join(os.path.dirname(os.path.dirname(os.environ["ATTACK_SERVER"])), "assets", "levels")
    if not os.path.exists(os.path.join(levels, "Anime.json")):
        return None  # no templates built: every win is refused anyway
    with open(os.path.join(levels, "Anime.json")) as f:
        n = len([lv for lv in json.load(f)["levels"] if lv["index"] == 0][0]["differences"])
    p, port, op = own_server("races", "--set", "wins.templates=" + levels)
    try:
        racers = [register("racer-%d" % i, port=port) for i in range(4)]
        win = {"category": "Anime", "level": 0, "seconds": 60, "wrong": 0, "spots": list(range(n)), "resumed": 0}
        statuses = []
        lock = threading.Lock()

        def go(d):
            a = call("POST", "/wins", win, d, port=port)
            with lock:
                statuses.append((d["X-Twinpix-Device"], a.status))

        threads = [threading.Thread(target=go, args=(racers[i % 4],)) for i in range(40)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(30)
        users = call("GET", "/db/UsersNew.json", headers=op, port=port).body or {}
    finally:
        p.kill()
        p.wait(10)
    bad = []
    for d in racers:
        name = d["X-Twinpix-Device"]
        taken = len([s for who, s in statuses if who == name and s == 200])
        score = (users.get(name) or {}).get("Score")
        if taken != 1 or score != 1:
            bad.append("%s: %d copies taken, Score %s" % (name, taken, score))
    return "; ".join(bad) if bad else None


def record_problem(record, cap=4096):
    """Why a stored player record breaks the record's limits, or None."""
    text = json.dumps(record or {}, separators=(",", ":"), ensure_ascii=False)
    if len(text.encode()) > cap:
        return "%d bytes of JSON" % len(text.encode())
    if len(record or {}) > 32:
        return "%d fields" % len(record)
    return None


def at_once(fns):
    """Runs every fn at the same moment, each on its own thread: their answers."""
    gate = threading.Barrier(len(fns))
    out = [None] * len(fns)

    def go(i):
        try:
            gate.wait(10)
        except threading.BrokenBarrierError:
            pass
        out[i] = fns[i]()

    threads = [threading.Thread(target=go, args=(i,)) for i in range(len(fns))]
    for t in threads:
        t.start()
    for t in threads:
        t.join(30)
    return out


@case
def concurrent_field_writes_pass_the_record_cap():
    # Each write alone fits the record; forty of them at once, each checked against the record as
    # it was before any of them, would make one far past the cap and the field count.
    d = register("cap-racer")
    field = json.dumps("x" * 600)
    at_once([(lambda i=i: call("PUT", "/db/UsersNew/cap-racer/f%02d.json" % i, field, d)) for i in range(40)])
    at_once([(lambda i=i: call("PUT", "/db/UsersNew/cap-racer/g%02d.json" % i, "1", d)) for i in range(40)])
    record = call("GET", "/db/UsersNew/cap-racer.json", headers=OP).body
    problem = record_problem(record)
    return "the record was left with " + problem if problem else None


@case
def stale_record_copy_of_another_instance():
    # Two servers on one store: a copy of the record one of them read a moment ago must not pass
    # a write the record as it is now would refuse.
    p1, port1, op = own_server("twins", "--set", "server.read_cache_ms=10000")
    p2 = None
    try:
        p2, port2, _ = own_server("twins", "--set", "server.read_cache_ms=10000")
        d = register("twin-dev", port=port1)
        field = json.dumps("y" * 1500)
        first = call("PUT", "/db/UsersNew/twin-dev/a.json", field, d, port=port1)
        # A refused write reads the record and changes nothing: port1 keeps the copy it read.
        call("PUT", "/db/UsersNew/twin-dev/Name.json", json.dumps("n" * 300), d, port=port1)
        second = call("PUT", "/db/UsersNew/twin-dev/b.json", field, d, port=port2)
        third = call("PUT", "/db/UsersNew/twin-dev/c.json", field, d, port=port1)
        record = call("GET", "/db/UsersNew/twin-dev.json", headers=op, port=port2).body
    finally:
        for proc in (p1, p2):
            if proc:
                proc.kill()
                proc.wait(10)
    if first.status != 200 or second.status != 200:
        return "the writes that fit answered %d and %d" % (first.status, second.status)
    problem = record_problem(record)
    if problem:
        return "a write through the stale copy answered %d and left the record with %s" % (third.status, problem)
    return None


def board_top(headers, port, n=5):
    a = call("GET", '/db/UsersNew.json?orderBy=%22Score%22&limitToLast=' + str(n), headers=headers, port=port)
    return a.body if a.status == 200 else "answered %d" % a.status


def fresh_top(op, port, n=5):
    """The board's top as the whole of /UsersNew read now gives it (not a query)."""
    users = call("GET", "/db/UsersNew.json", headers=op, port=port).body or {}

    def order(kv):
        s = kv[1].get("Score") if isinstance(kv[1], dict) else None
        return (0, 0, kv[0]) if s is None else (1, s, kv[0])
    return [[k, (v or {}).get("Score")] for k, v in sorted(users.items(), key=order)[-n:]]


@case
def board_top_follows_wins_voids_and_the_reset():
    # The top of the board read just before a win, a void or the Monday reset on the same server
    # must not be answered after it; and whoever filled the copy, other players' addresses stay out.
    levels = os.path.join(os.path.dirname(os.path.dirname(os.environ["ATTACK_SERVER"])), "assets", "levels")
    if not os.path.exists(os.path.join(levels, "Anime.json")):
        return None
    with open(os.path.join(levels, "Anime.json")) as f:
        n = len([lv for lv in json.load(f)["levels"] if lv["index"] == 0][0]["differences"])
    started = time.time()
    p, port, op = own_server("tops", "--set", "wins.templates=" + levels, "--now", "2027-01-03T23:59:57Z",
                             "--set", "server.read_cache_ms=60000")
    bad = []
    try:
        w1, w2 = register("top-1", port=port), register("top-2", port=port)
        call("PUT", "/db/UsersNew/top-1.json", {"Name": "Tia", "Email": "tia@example.com"}, op, port=port)
        call("PUT", "/db/UsersNew/top-2.json", {"Name": "Tob", "Score": 3, "Email": "tob@example.com"}, op, port=port)

        def check(when):
            for who, h in (("the operator", op), ("top-1", w1), ("top-2", w2)):
                got = board_top(h, port)
                if isinstance(got, str):
                    bad.append("%s: %s's top %s" % (when, who, got))
                    continue
                if [[k, (v or {}).get("Score")] for k, v in got] != fresh_top(op, port):
                    bad.append("%s: %s's top %s, the board %s" % (when, who, got, fresh_top(op, port)))
                for k, v in got:
                    if h is not op and k != h["X-Twinpix-Device"] and ("Email" in v or "BackUpEmail" in v):
                        bad.append("%s: %s sees %s's address" % (when, who, k))
                    if h is op and k.startswith("top-") and "Email" not in v:
                        bad.append("%s: the operator misses %s's address" % (when, k))
                    if k == h.get("X-Twinpix-Device") and "Email" not in v:
                        bad.append("%s: %s misses its own address" % (when, who))

        check("before a win")
        win = {"category": "Anime", "level": 0, "seconds": 60, "wrong": 0, "spots": list(range(n)), "resumed": 0}
        won = call("POST", "/wins", win, w1, port=port)
        if won.status != 200:
            return "the win answered %d %s" % (won.status, won.raw[:120])
        check("after a win")
        if ["top-1", 1] not in fresh_top(op, port):
            bad.append("the win did not count")
        call("POST", "/wins/top-1/void", {"week": "2026-12-28"}, op, port=port)
        check("after a void")
        if ["top-1", 0] not in fresh_top(op, port):
            bad.append("the void did not count")
        time.sleep(max(0.0, started + 4.0 - time.time()))  # the server's clock is past Monday 00:00 now
        call("POST", "/weekly/run", headers=op, port=port)
        check("after the reset")
        if not any(k == "Top Score 1" for k, _ in board_top(op, port) or []):
            bad.append("after the reset: no seed entries on the top")
    finally:
        p.kill()
        p.wait(10)
    return "; ".join(bad[:4]) if bad else None


@case
def reset_archives_a_stale_top():
    # Two servers on one store: the prize winners a Monday reset archives must be the board as
    # stored, not a copy of its top one server read before another one's last scores.
    late, early = None, None
    try:
        late, port1, op = own_server("archive", "--now", "2027-01-03T23:59:58Z", "--set", "server.read_cache_ms=60000")
        early, port2, _ = own_server("archive", "--now", "2027-01-03T12:00:00Z")
        d = register("arch-1", port=port1)
        call("PUT", "/db/UsersNew/arch-1.json", {"Name": "Ari", "Score": 0}, op, port=port2)
        for n in (10, 64):  # copies of the top as any device may have the first server read
            board_top(d, port1, n)
        call("PUT", "/db/UsersNew/arch-1/Score.json", "77", op, port=port2)  # the week's last score
        time.sleep(2.5)
        ran = call("POST", "/weekly/run", headers=op, port=port1)
        winners = call("GET", "/winners", headers=op, port=port1).body or {}
    finally:
        for proc in (late, early):
            if proc:
                proc.kill()
                proc.wait(10)
    if ran.status != 200:
        return "the reset answered %d %s" % (ran.status, ran.raw[:120])
    week = winners.get("2027-01-04") or {}
    got = (week.get("arch-1") or {}).get("Score")
    return None if got == 77 else "the reset archived arch-1 with Score %s, the store held 77" % got


@case
def block_ends_writes_at_once():
    # The server keeps a copy of a device's Blocked entry and record for its writes: a block by
    # the operator on the same server stops the very next write, and an unblock lets it write.
    d = register("block-later")
    bad = []
    for round_ in range(3):
        call("PUT", "/db/UsersNew/block-later/n.json", str(round_), d)  # copies of both read
        call("PUT", "/db/UsersNew/block-later/Name.json", json.dumps("n" * 300), d)  # refused: copies kept
        call("PUT", "/db/Blocked/block-later.json", "true", OP)
        attempts = [("field", call("PUT", "/db/UsersNew/block-later/m.json", "1", d)),
                    ("record", call("PUT", "/db/UsersNew/block-later.json", {"Name": "Blo"}, d)),
                    ("picture", call("PUT", "/files/UsersNew/block-later", PNG, d))]
        bad += [label + " written while blocked" for label, a in attempts if a.status != 403 or a.kind() != "blocked"]
        call("DELETE", "/db/Blocked/block-later.json", headers=OP)
        again = call("PUT", "/db/UsersNew/block-later/m.json", "2", d)
        if again.status != 200:
            bad.append("unblocked, its write answered %d" % again.status)
    return "; ".join(sorted(set(bad))) if bad else None


def main():
    only = set(sys.argv[1:])
    failed = 0
    for fn in CASES:
        if only and fn.__name__ not in only:
            continue
        t = time.time()
        try:
            problem = fn()
        except Exception as e:  # a case that breaks is a failure, named
            problem = "the case broke: %s: %s" % (type(e).__name__, e)
        took = time.time() - t
        if problem:
            failed += 1
            print("FAIL %s: %s" % (fn.__name__, problem), flush=True)
        else:
            print("PASS %s" % fn.__name__, flush=True)
        if took > 30:
            print("  (%s took %.0f s)" % (fn.__name__, took), flush=True)
    for pid in (MAIN_PID,):
        try:
            os.kill(pid, 0)
        except OSError:
            print("FAIL server_alive: the server died", flush=True)
            failed += 1
    print("%d passed, %d failed" % (len([f for f in CASES if not only or f.__name__ in only]) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
