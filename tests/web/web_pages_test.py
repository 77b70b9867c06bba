#!/usr/bin/python3
"""The web pages in a real browser: Debian's chromium, headless, driven over the DevTools protocol,
the pages served from a local server on 127.0.0.1 that this script starts and stops.

usage: web_pages_test.py --site build-web --native-build build --module demo/assets/music.xm [scenario...]
scenarios: greeting-no, greeting-script-processor, greeting-cancel, greeting-yes, player (default: all)
"""
import argparse
import base64
import functools
import hashlib
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

import websocket  # Debian's python3-websocket

TITLE = "Merry Xmas - Code: Rulk aka Helmrik Gaspo"
QUESTION = "Do you want run the demo in Fullscreen?"
SEED = 20241224
FRAME_BYTES = 4096  # one block of 1,024 frames, 16-bit stereo
# Waits poll for what they expect; this only keeps a hung browser from hanging the test. Nothing here
# judges speed: a busy machine may be slow.
HANG_GUARD = 60


def check(condition, message):
    if not condition:
        raise SystemExit("FAILED: " + message)
    print("ok:", message, flush=True)


class Site:
    """A static file server for the built pages on 127.0.0.1, on a port of its own."""

    def __init__(self, root):
        handler = functools.partial(QuietHandler, directory=root)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}/"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


class Browser:
    """Headless chromium with one page, spoken to over the DevTools protocol."""

    def __init__(self, profile):
        chromium = shutil.which("chromium") or "/usr/bin/chromium"
        self.process = subprocess.Popen(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--disable-quic", "--disable-default-apps", "--disable-extensions",
             "--window-size=1024,768", f"--user-data-dir={profile}", "--remote-debugging-port=0",
             "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        port_file = os.path.join(profile, "DevToolsActivePort")
        deadline = time.monotonic() + 30
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise SystemExit("FAILED: chromium did not start its DevTools endpoint")
            time.sleep(0.05)
        port = int(open(port_file).read().split()[0])
        deadline = time.monotonic() + 10
        while True:
            targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=5))
            pages = [t for t in targets if t["type"] == "page"]
            if pages or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        check(bool(pages), "chromium is up with a page to drive")
        self.socket = websocket.create_connection(pages[0]["webSocketDebuggerUrl"], timeout=30,
                                                  suppress_origin=True)
        self.next_id = 0
        self.errors = []
        self.call("Runtime.enable")
        self.call("Page.enable")

    def close(self):
        try:
            self.socket.close()
        finally:
            os.killpg(self.process.pid, 15)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, 9)
                self.process.wait()

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("method") == "Runtime.exceptionThrown":
                details = message["params"]["exceptionDetails"]
                self.errors.append(details.get("exception", {}).get("description") or details.get("text"))
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise SystemExit(f"FAILED: {method}: {message['error']}")
                return message["result"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            raise SystemExit("FAILED: the page threw: " +
                             str(details.get("exception", {}).get("description") or details.get("text")))
        return result["result"].get("value")

    def wait_for(self, expression, seconds, what):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.evaluate(expression):
                return True
            time.sleep(0.05)
        if self.errors:
            print("page errors:", *self.errors, sep="\n  ", file=sys.stderr)
        check(False, what)

    def open(self, url):
        self.errors = []
        self.call("Page.navigate", url=url)
        self.wait_for("document.readyState === 'complete'", HANG_GUARD, f"{url} loads")

    def click(self, selector):
        """A real mouse click in the middle of the element: a user gesture, as the pages need."""
        box = self.evaluate(f"(() => {{ const r = document.querySelector({json.dumps(selector)})"
                            ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left", clickCount=1)

    def key(self, name, code):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key=name, code=name, windowsVirtualKeyCode=code)

    def set_file(self, selector, path):
        document = self.call("DOM.getDocument")
        node = self.call("DOM.querySelector", nodeId=document["root"]["nodeId"], selector=selector)
        self.call("DOM.setFileInputFiles", files=[path], nodeId=node["nodeId"])

    def bytes_of(self, expression):
        """Bytes of a typed array (or a promise of one) the expression yields, carried as base64."""
        text = self.evaluate(f"""(async () => {{
            const data = await ({expression});
            const bytes = new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
            let text = '';
            for (let i = 0; i < bytes.length; i += 32768)
              text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
            return btoa(text);
        }})()""")
        return base64.b64decode(text)


def wait_question(browser):
    browser.wait_for("!!document.querySelector('dialog.xmas-question[open]')", HANG_GUARD, "the question appears")
    shown = browser.evaluate("""(() => { const d = document.querySelector('dialog.xmas-question');
        return [d.querySelector('h1').textContent, d.querySelector('p').textContent,
                [...d.querySelectorAll('button')].map(b => b.textContent)]; })()""")
    check(shown == [TITLE, QUESTION, ["Yes", "No", "Cancel"]],
          f"it has the title, the text and Yes/No/Cancel ({shown})")


def watch_the_end(browser):
    browser.evaluate("""window.audioClosedAtEnd = null;
        document.addEventListener('xmas-display-closed', () => {
          window.audioClosedAtEnd = XmasWaveOut.context === null; });""")


def check_ended_with_music_stopped_first(browser, how):
    browser.wait_for("!document.getElementById('ended').hidden", HANG_GUARD, f"{how} ends the demo")
    check(browser.evaluate("window.audioClosedAtEnd") is True, "the music had stopped before the display closed")
    check(browser.evaluate("document.getElementById('scene').hidden"), "the canvas is gone")


def native_render(args, module, frames, workdir):
    path = os.path.join(workdir, f"{os.path.basename(module)}-{frames}.raw")
    subprocess.run([args.xmplay, "--render", path, "--raw", "--seconds", f"{frames / 48000:.6f}", module],
                   check=True, stderr=subprocess.DEVNULL)
    return open(path, "rb").read()


def check_audio_identical(browser, args, module, workdir, at_least_blocks):
    received = browser.bytes_of("XmasWaveOut.recorded()")
    blocks = len(received) // FRAME_BYTES
    check(blocks >= at_least_blocks and len(received) % FRAME_BYTES == 0,
          f"the audio node received {blocks} whole blocks of 1,024 frames (at least {at_least_blocks})")
    reference = native_render(args, module, blocks * 1024, workdir)
    same = received == reference[:len(received)]
    if not same:
        first = next(i for i in range(len(received)) if received[i] != reference[i])
        check(False, f"the samples the node received equal the native render (first difference at byte {first})")
    check(True, f"the {len(received)} bytes the node received from the first block on equal the native "
                f"offline render byte for byte")


def scenario_greeting_no(browser, site, args, workdir):
    browser.open(f"{site.base}index.html?seed={SEED}&record-audio")
    wait_question(browser)
    browser.click("dialog.xmas-question button[value='7']")
    clicked = time.monotonic()
    browser.wait_for("XmasDisplay.presented > 0 && !document.getElementById('scene').hidden", HANG_GUARD,
                     "No shows the canvas and frames arrive")
    box = browser.evaluate("(() => { const r = document.getElementById('scene').getBoundingClientRect();"
                           " return [r.x, r.y, r.width, r.height, innerWidth, innerHeight]; })()")
    x, y, width, height, page_width, page_height = box
    check((width, height) == (800, 600) and abs(x - (page_width - 800) / 2) <= 1 and
          abs(y - (page_height - 600) / 2) <= 1, f"the 800x600 canvas is centred in the page ({box})")
    time.sleep(max(0.0, 2.0 - (time.monotonic() - clicked)))
    browser.wait_for("XmasDisplay.presented >= 30 && XmasWaveOut.played >= 48", HANG_GUARD,
                     "the scene has moved on by 30 frames and the music by 48 blocks")
    shot = browser.evaluate("""(() => {
        const data = document.getElementById('scene').getContext('2d').getImageData(0, 0, 800, 600).data;
        const rgb = new Uint8Array(800 * 600 * 3);
        for (let i = 0, j = 0; i < data.length; i += 4, j += 3) {
          rgb[j] = data[i]; rgb[j + 1] = data[i + 1]; rgb[j + 2] = data[i + 2];
        }
        let text = '';
        for (let i = 0; i < rgb.length; i += 32768) text += String.fromCharCode.apply(null, rgb.subarray(i, i + 32768));
        return {presented: XmasDisplay.presented, rgb: btoa(text)}; })()""")
    if args.screenshot:
        picture = browser.call("Page.captureScreenshot", format="png")["data"]
        with open(args.screenshot, "wb") as out:
            out.write(base64.b64decode(picture))
    canvas = base64.b64decode(shot["rgb"])
    draws = shot["presented"]
    print(f"about 2 s after No the page has shown {draws} frames", flush=True)
    prefix = os.path.join(workdir, "frame")
    subprocess.run([args.reference_frame, str(SEED), str(draws), prefix], check=True)
    differing = []
    for figure in range(8):
        native = open(f"{prefix}{figure}.rgb", "rb").read()
        differing.append(sum(1 for i in range(0, len(native), 3) if native[i:i + 3] != canvas[i:i + 3])
                         if native != canvas else 0)
    best = min(range(8), key=lambda f: differing[f])
    check(differing[best] == 0,
          f"the canvas (frame {draws}) equals the native frame from seed {SEED} with figure frame {best}: "
          f"{800 * 600 - differing[best]} of {800 * 600} pixels identical")
    check_audio_identical(browser, args, args.module, workdir, at_least_blocks=48)
    watch_the_end(browser)
    browser.key("Escape", 27)
    check_ended_with_music_stopped_first(browser, "Escape")


def scenario_greeting_script_processor(browser, site, args, workdir):
    """Where AudioWorklet is missing the page plays through a ScriptProcessorNode: the same samples."""
    browser.open(f"{site.base}index.html?audio=script-processor&record-audio")
    wait_question(browser)
    browser.click("dialog.xmas-question button[value='7']")
    browser.wait_for("XmasWaveOut.node instanceof ScriptProcessorNode && XmasWaveOut.played >= 48", HANG_GUARD,
                     "the ScriptProcessorNode has played 48 blocks")
    check_audio_identical(browser, args, args.module, workdir, at_least_blocks=48)
    watch_the_end(browser)
    browser.key("Escape", 27)
    check_ended_with_music_stopped_first(browser, "Escape")


def scenario_greeting_cancel(browser, site, args, workdir):
    browser.open(f"{site.base}index.html")
    wait_question(browser)
    browser.click("dialog.xmas-question button[value='2']")
    browser.wait_for("!document.getElementById('ended').hidden", HANG_GUARD, "Cancel ends at once")
    check(browser.evaluate("XmasWaveOut.opens === 0 && XmasDisplay.presented === 0"),
          "without audio and without a frame drawn")
    browser.click("#again")
    browser.wait_for("!!document.querySelector('dialog.xmas-question[open]')", HANG_GUARD,
                     "Start again asks the question again")


def scenario_greeting_yes(browser, site, args, workdir):
    browser.open(f"{site.base}index.html")
    wait_question(browser)
    browser.click("dialog.xmas-question button[value='6']")
    browser.wait_for("document.fullscreenElement === document.getElementById('scene') && XmasDisplay.presented > 0",
                     HANG_GUARD, "Yes puts the canvas in full screen and frames arrive")
    browser.wait_for("XmasWaveOut.played > 0", HANG_GUARD, "the music plays")
    size = browser.evaluate("(() => { const s = getComputedStyle(document.getElementById('scene'));"
                            " return [s.width, s.height, s.objectFit]; })()")
    check(size[2] == "contain", f"the picture is scaled with its aspect kept ({size})")
    watch_the_end(browser)
    browser.evaluate("document.exitFullscreen()")
    check_ended_with_music_stopped_first(browser, "leaving full screen")


def scenario_player(browser, site, args, workdir):
    songs = os.path.join(workdir, "songs")
    os.makedirs(songs, exist_ok=True)
    subprocess.run([args.songs, songs], check=True)
    browser.open(f"{site.base}player.html?record-audio")
    browser.wait_for("typeof Module !== 'undefined' && Module.calledRun === true", HANG_GUARD, "the player page is ready")

    # Bad files: the same one-line reasons as xmplay.
    for name in ("text.xm", "empty.xm", "no_orders.xm", "cut_short.xm"):
        result = subprocess.run([args.xmplay, "--info", name], cwd=songs, capture_output=True, text=True)
        expected = result.stderr.strip().removeprefix("xmplay: ")
        browser.evaluate("document.getElementById('problem').textContent = ''")
        browser.set_file("#file", os.path.join(songs, name))
        browser.wait_for("document.getElementById('problem').textContent !== ''", HANG_GUARD, f"{name} is refused")
        shown = browser.evaluate("document.getElementById('problem').textContent")
        check(result.returncode != 0 and shown == expected, f"{name}: the page says \"{shown}\" as xmplay does")

    song = os.path.join(songs, "long.xm")
    browser.set_file("#file", song)
    browser.wait_for("document.getElementById('title').textContent === 'long'", HANG_GUARD, "long.xm opens with its title")
    info = subprocess.run([args.xmplay, "--info", song], capture_output=True, text=True, check=True).stdout
    channels = browser.evaluate("document.getElementById('channels').textContent")
    figures = dict(line.split(":", 1) for line in info.splitlines() if ":" in line)
    check(channels == figures["channels"].strip(), f"it shows the {channels} channels xmplay --info names")
    total = browser.evaluate("document.getElementById('time').textContent")
    minutes_seconds = figures["duration"].strip().split(".")[0]
    check(total.endswith("/ " + minutes_seconds), f"and the one-pass time ({total}; xmplay: {minutes_seconds})")

    browser.click("#play")
    browser.wait_for("Module._player_elapsed_ms() > 1000", HANG_GUARD, "Play starts the song")
    position = "[Module._player_row_order() >>> 0, document.getElementById('position').textContent]"
    first = browser.evaluate(position)
    browser.wait_for(f"(() => {{ const now = {position}; return now[0] !== {first[0]} && "
                     f"now[1] !== {json.dumps(first[1])}; }})()", HANG_GUARD, "the position moves")
    second = browser.evaluate(position)
    check(True, f"the page showed it moving ({first[1]} -> {second[1]})")
    browser.wait_for("parseFloat(document.getElementById('level-left').style.width) > 0 && "
                     "parseFloat(document.getElementById('level-right').style.width) > 0",
                     HANG_GUARD, "the level meters show the song")
    browser.wait_for("XmasWaveOut.played >= 48", HANG_GUARD, "48 blocks have played")
    check_audio_identical(browser, args, song, workdir, at_least_blocks=48)

    # The volume slider: at 0 what is rendered from then on is silent and the meters fall to 0;
    # at full volume again the song is heard.
    def set_volume(value):
        browser.evaluate(f"(() => {{ const v = document.getElementById('volume'); v.value = '{value}';"
                         " v.dispatchEvent(new Event('input')); })()")
    levels = ("[document.getElementById('level-left').style.width, "
              "document.getElementById('level-right').style.width].map(parseFloat)")
    set_volume(0)
    browser.wait_for(f"{levels}.every(w => w === 0)", HANG_GUARD, "at volume 0 the level meters fall to 0")
    received = browser.bytes_of("XmasWaveOut.recorded()")
    check(len(received) >= 4096 and received[-4096:] == bytes(4096),
          "at volume 0 the last block the audio node received is silent")
    set_volume(25)
    browser.wait_for(f"{levels}.every(w => w > 0)", HANG_GUARD, "at full volume the meters show the song again")
    received = browser.bytes_of("XmasWaveOut.recorded()")
    check(received[-4096:] != bytes(4096), "and the last block the node received is not silent")

    # The time slider seeks (long.xm: four orders of 7.68 s); Previous order then goes back one.
    browser.evaluate("(() => { const s = document.getElementById('seek-time'); s.value = '16000';"
                     " s.dispatchEvent(new Event('change')); })()")
    browser.wait_for("Module._player_elapsed_ms() >= 16000", HANG_GUARD, "seeking to 0:16 is heard")
    order = browser.evaluate("Module._player_row_order() >>> 16")
    check(order == 2, f"0:16 lies in order {order} (2 expected)")
    browser.click("#previous")
    browser.wait_for("(Module._player_row_order() >>> 16) === 1", HANG_GUARD, "Previous order goes back to order 1")

    browser.click("#save")
    browser.wait_for("!!XmasPlayerPage.lastWav", HANG_GUARD, "Save as WAV offers a file")
    page_digest = browser.evaluate("""(async () => {
        const digest = await crypto.subtle.digest('SHA-256', await XmasPlayerPage.lastWav.arrayBuffer());
        return [...new Uint8Array(digest)].map(b => b.toString(16).padStart(2, '0')).join(''); })()""")
    wav = os.path.join(workdir, "long.wav")
    subprocess.run([args.xmplay, "--render", wav, song], check=True, stderr=subprocess.DEVNULL)
    native_digest = hashlib.sha256(open(wav, "rb").read()).hexdigest()
    check(page_digest == native_digest, f"the WAV file equals xmplay --render's byte for byte "
                                        f"({os.path.getsize(wav)} bytes, sha256 {native_digest[:16]}...)")
    browser.click("#pause")
    # What was rendered before the pause plays out (at most 16 blocks); then the clock stands.
    deadline = time.monotonic() + HANG_GUARD
    before = None
    while True:
        now = browser.evaluate("Module._player_elapsed_ms()")
        if now == before:
            break
        if time.monotonic() > deadline:
            check(False, "Pause holds the song")
        before = now
        time.sleep(0.5)
    check(True, f"Pause holds the song at {now} ms")
    # The clock shows the position heard, also after the seek and the jump back.
    shown, position, total_ms = browser.evaluate("[document.getElementById('time').textContent, "
                                                 "Module._xmplay_web_position_ms(), XmasPlayerPage.totalMs]")

    def clock(ms):
        return "%d:%02d" % (ms // 60000, ms // 1000 % 60)
    check(shown == clock(position) + " / " + clock(total_ms), f"the clock reads {shown} at {position} ms")


SCENARIOS = {
    "greeting-no": scenario_greeting_no,
    "greeting-script-processor": scenario_greeting_script_processor,
    "greeting-cancel": scenario_greeting_cancel,
    "greeting-yes": scenario_greeting_yes,
    "player": scenario_player,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--site", required=True, help="build-web, as scripts/build-web leaves it")
    parser.add_argument("--native-build", required=True, help="the native build directory")
    parser.add_argument("--module", required=True, help="the demo's module, demo/assets/music.xm")
    parser.add_argument("--screenshot", help="also save a screenshot of the greeting page here")
    parser.add_argument("scenarios", nargs="*", default=list(SCENARIOS))
    args = parser.parse_args()
    args.native_build = os.path.abspath(args.native_build)
    args.xmplay = os.path.join(args.native_build, "tools/xmplay/xmplay")
    args.songs = os.path.join(args.native_build, "tests/tools/xmplay_test_songs")
    args.reference_frame = os.path.join(args.native_build, "tests/web/web_reference_frame")
    args.module = os.path.abspath(args.module)
    workdir = tempfile.mkdtemp(prefix="web-pages-test-")
    site = Site(os.path.abspath(args.site))
    browser = Browser(os.path.join(workdir, "profile"))
    try:
        for name in args.scenarios:
            print(f"== {name}", flush=True)
            started = time.monotonic()
            SCENARIOS[name](browser, site, args, workdir)
            print(f"== {name}: passed in {time.monotonic() - started:.1f} s", flush=True)
    finally:
        browser.close()
        site.close()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
