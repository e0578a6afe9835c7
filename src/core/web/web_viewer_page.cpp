/*
 * Keeps the whole meter page as one constant string and builds, from that same text, the policy
 * header that lets a browser run it. In the browser, each event of the stream goes through
 * readFrame and then the StreamClock, and only an accepted one becomes the newest frame and marks
 * the canvas dirty. Drawing is separate: tick runs once per animation frame and redraws when
 * something changed, so several events between two frames cost one drawing. On the C++ side,
 * between cuts out the script and the style, and hashSource turns each into a policy entry. The
 * C++ functions share just the constant text, so they need no order of calls.
 */
#include "core/web/web_viewer_page.hpp"

#include <string>

#include "core/web/sha256_digest.hpp"

namespace peakwell {

namespace {

// Colours and proportions are the meter window's (meter_palette, MeterStrip):
// levels span -60 … 0 dBFS with green to 80 % of the track, yellow to 96.5 %,
// red above; the fader marker spans -65 … +6 dB. The freshness rule is the
// frame format's: a stream counts as stopped 2.4 s after the last frame it
// accepted, or once its stream time falls 2.4 s behind the browser's clock.
// window.peakwellLayout tells where everything was drawn (CSS pixels), for
// tests and for anyone scripting the page.
constexpr std::string_view page = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1, viewport-fit=cover">
<meta name="color-scheme" content="dark">
<meta name="theme-color" content="#16181b">
<title>Peakwell</title>
<style>
html, body { margin: 0; height: 100%; background: #16181b; overflow: hidden; }
canvas { display: block; width: 100vw; height: 100vh; touch-action: manipulation; }
</style>
</head>
<body>
<canvas id="meters" role="img" aria-label="Peakwell meters"></canvas>
<script>
"use strict";
(function () {
  const rgb = (r, g, b) => "rgb(" + Math.round(r * 255) + "," + Math.round(g * 255) + "," + Math.round(b * 255) + ")";
  const grey = (v) => rgb(v, v, v);
  const colors = {
    background: rgb(0.085, 0.095, 0.105), track: rgb(0.135, 0.16, 0.175),
    green: rgb(0.11, 0.78, 0.37), yellow: rgb(0.87, 0.79, 0.29), red: rgb(0.9, 0.42, 0.34),
    peak: rgb(0.59, 0.65, 0.6), fader: grey(0.6), faderAbsent: grey(0.43),
    number: grey(0.83), levelText: grey(0.92), faderText: grey(0.61), scaleLabel: grey(0.58),
    scaleTick: grey(0.32), deviceName: grey(0.78), heading: grey(0.74)
  };
  const groupNames = ["Input", "Playback", "Output"];
  const greenBandEnd = 0.8, yellowBandEnd = 0.965;
  const scaleMarks = [0, -12, -30, -48];
  const staleSeconds = 2.4;
  const unit = (x) => Math.min(Math.max(x, 0), 1);
  const meterFraction = (db) => unit((db + 60) / 60);
  const faderFraction = (db) => (db === undefined ? 0 : unit((db + 65) / 71));

  // --- Frames -----------------------------------------------------------
  const number = (v) => {
    if (v === undefined || v === null) return undefined;
    if (v === "-inf") return -Infinity;
    if (typeof v !== "number" || !isFinite(v)) return null;  // refused
    return v;
  };
  function readFrame(text) {
    let raw;
    try { raw = JSON.parse(text); } catch (e) { return null; }
    if (!raw || raw.version !== 1 || !Array.isArray(raw.groups)) return null;
    const kinds = new Set();
    const groups = [];
    for (const g of raw.groups) {
      if (!g || ![0, 1, 2].includes(g.kind) || kinds.has(g.kind) || !Array.isArray(g.channels)) return null;
      if (g.channels.length < 1 || g.channels.length > 24) return null;
      kinds.add(g.kind);
      const channels = [];
      for (let i = 0; i < g.channels.length; i++) {
        const c = g.channels[i];
        if (!c || c.number !== i + 1) return null;
        const level = number(c.level), peak = number(c.peak), fader = number(c.fader);
        if (level === null || peak === null || fader === null) return null;
        channels.push({ number: c.number, level, peak, fader });
      }
      groups.push({ kind: g.kind, channels });
    }
    const stamp = raw.streamTime;
    if (stamp !== undefined && stamp !== null && (typeof stamp !== "number" || !isFinite(stamp) || stamp < 0)) return null;
    return { groups, deviceName: typeof raw.deviceName === "string" ? raw.deviceName : "", streamTime: stamp };
  }

  // The frame format's freshness judge, on the browser's monotonic clock.
  function StreamClock(now) {
    this.startedAt = now; this.lastFreshAt = now; this.firstStamp = undefined; this.latestStamp = undefined;
  }
  StreamClock.prototype.hasTimedOut = function (now) { return now - this.lastFreshAt >= staleSeconds; };
  StreamClock.prototype.accept = function (stamp, now) {
    if (this.hasTimedOut(now)) return false;
    if (stamp === undefined || stamp === null) { this.lastFreshAt = now; return true; }
    if (stamp < (this.latestStamp === undefined ? 0 : this.latestStamp) || !isFinite(stamp)) return false;
    const first = this.firstStamp === undefined ? stamp : this.firstStamp;
    if ((now - this.startedAt) - (stamp - first) >= staleSeconds) return false;
    this.firstStamp = first; this.latestStamp = stamp; this.lastFreshAt = now;
    return true;
  };

  const seconds = () => performance.now() / 1000;
  let frame = null;        // the newest accepted frame
  let clock = null;        // the current stream's judge; null while disconnected
  let stale = true;
  let dirty = true;
  let framesShown = 0;

  function connect() {
    const source = new EventSource("frames");
    source.onopen = () => { clock = new StreamClock(seconds()); };
    source.onmessage = (event) => {
      const now = seconds();
      const next = readFrame(event.data);
      if (!next || !clock) return;
      if (clock.hasTimedOut(now)) clock = new StreamClock(now);  // it came back: a new stream
      if (!clock.accept(next.streamTime, now)) return;
      frame = next;
      dirty = true;
    };
    source.onerror = () => {
      // The browser retries by itself while the answer was a stream; a refusal
      // (all viewers taken) or a closed stream is tried again from here.
      if (source.readyState === EventSource.CLOSED) setTimeout(connect, 2000);
    };
  }

  // --- Layout -------------------------------------------------------------
  const canvas = document.getElementById("meters");
  const context = canvas.getContext("2d");
  const layout = { width: 0, height: 0, stacked: false, stale: true, deviceName: "", groups: [], framesShown: 0 };
  window.peakwellLayout = layout;

  function computeLayout(width, height) {
    const groups = frame ? frame.groups : [];
    const stacked = height > width;
    const margin = 10, top = 30, gap = 12;
    const areaWidth = width - 2 * margin, areaHeight = height - top - margin;
    const result = [];
    const count = Math.max(groups.length, 1);
    const totalChannels = groups.reduce((n, g) => n + g.channels.length, 0) || 1;
    let offset = 0;
    groups.forEach((group, index) => {
      let box;
      if (stacked) {
        const h = (areaHeight - gap * (count - 1)) / count;
        box = { x: margin, y: top + index * (h + gap), w: areaWidth, h: h };
      } else {
        const share = (areaWidth - gap * (count - 1)) * group.channels.length / totalChannels;
        box = { x: margin + offset, y: top, w: share, h: areaHeight };
        offset += share + gap;
      }
      const headingHeight = 16, scaleWidth = 22;
      const stripWidth = (box.w - scaleWidth) / group.channels.length;
      const readouts = stripWidth >= 30 && box.h >= 140;
      const numberHeight = 14, readoutHeight = readouts ? 26 : 0;
      const trackTop = box.y + headingHeight + numberHeight + 3;
      const trackHeight = Math.max(box.h - headingHeight - numberHeight - readoutHeight - 6, 1);
      const meterWidth = Math.max(Math.min(stripWidth * 0.42, 18), 2);
      const strips = group.channels.map((channel, i) => {
        const x = box.x + scaleWidth + i * stripWidth;
        return {
          number: channel.number,
          strip: { x: x, y: box.y + headingHeight, w: stripWidth, h: box.h - headingHeight },
          track: { x: x + (stripWidth - meterWidth) / 2 - 3, y: trackTop, w: meterWidth, h: trackHeight },
          readouts: readouts
        };
      });
      result.push({ kind: group.kind, name: groupNames[group.kind], box: box, scaleWidth: scaleWidth, strips: strips });
    });
    layout.width = width; layout.height = height; layout.stacked = stacked; layout.groups = result;
    return result;
  }

  // --- Drawing ------------------------------------------------------------
  const levelText = (db) => (db === undefined ? "\u2014" : db === -Infinity ? "-\u221e" : db.toFixed(1));
  const faderTextOf = (db) => (db === undefined ? "" : (db > 0 ? "+" : "") + (db === -Infinity ? "-\u221e" : db.toFixed(1)));

  function drawStrip(strip, channel) {
    const t = strip.track;
    context.fillStyle = colors.track;
    context.fillRect(t.x, t.y, t.w, t.h);
    const bottom = t.y + t.h;
    if (channel.level !== undefined && channel.level > -60) {
      const fraction = meterFraction(channel.level);
      const bands = [[0, greenBandEnd, colors.green], [greenBandEnd, yellowBandEnd, colors.yellow], [yellowBandEnd, 1, colors.red]];
      for (const [from, to, color] of bands) {
        const upTo = Math.min(fraction, to);
        if (upTo <= from) break;
        context.fillStyle = color;
        context.fillRect(t.x, bottom - upTo * t.h, t.w, (upTo - from) * t.h);
      }
    }
    strip.peakLine = null;
    if (channel.peak !== undefined && channel.peak > -60) {
      strip.peakLine = { y: bottom - meterFraction(channel.peak) * t.h - 1, h: 2 };
      context.fillStyle = colors.peak;
      context.fillRect(t.x, strip.peakLine.y, t.w, strip.peakLine.h);
    }
    // The fader marker: a small triangle right of the track, pointing at it.
    const y = bottom - faderFraction(channel.fader) * t.h, x0 = t.x + t.w + 2, size = 6;
    context.fillStyle = channel.fader === undefined ? colors.faderAbsent : colors.fader;
    context.beginPath();
    context.moveTo(x0, y); context.lineTo(x0 + size, y - size / 2); context.lineTo(x0 + size, y + size / 2);
    context.closePath(); context.fill();

    const centre = strip.strip.x + strip.strip.w / 2;
    context.textAlign = "center";
    context.fillStyle = colors.number;
    context.font = "11px monospace";
    context.fillText(String(channel.number), centre, strip.strip.y + 11);
    if (strip.readouts) {
      context.font = "10px monospace";
      context.fillStyle = colors.levelText;
      context.fillText(levelText(channel.level), centre, bottom + 13);
      context.fillStyle = colors.faderText;
      context.fillText(faderTextOf(channel.fader), centre, bottom + 25);
    }
  }

  function drawScale(group) {
    const t = group.strips[0].track;
    context.font = "9px monospace";
    context.textAlign = "right";
    for (const mark of scaleMarks) {
      const y = t.y + t.h - meterFraction(mark) * t.h;
      context.fillStyle = colors.scaleLabel;
      context.fillText(mark === 0 ? "0" : "\u2212" + Math.abs(mark), group.box.x + group.scaleWidth - 6, y + 3);
      context.fillStyle = colors.scaleTick;
      context.fillRect(group.box.x + group.scaleWidth - 4, y, 3, 1);
    }
  }

  function draw() {
    const ratio = window.devicePixelRatio || 1;
    const width = window.innerWidth, height = window.innerHeight;
    if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
    }
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.globalAlpha = 1;
    context.fillStyle = colors.background;
    context.fillRect(0, 0, width, height);
    const groups = computeLayout(width, height);
    context.globalAlpha = stale ? 0.35 : 1;
    context.textBaseline = "alphabetic";
    context.font = "13px sans-serif";
    context.textAlign = "left";
    context.fillStyle = colors.deviceName;
    context.fillText(frame && frame.deviceName ? frame.deviceName : "Peakwell", 10, 19);
    groups.forEach((group, index) => {
      context.font = "11px sans-serif";
      context.textAlign = "left";
      context.fillStyle = colors.heading;
      context.fillText(group.name, group.box.x + group.scaleWidth, group.box.y + 11);
      if (group.strips.length) drawScale(group);
      group.strips.forEach((strip, i) => drawStrip(strip, frame.groups[index].channels[i]));
    });
    context.globalAlpha = 1;
    if (stale) {
      context.font = "15px sans-serif";
      context.textAlign = "center";
      context.fillStyle = colors.levelText;
      context.fillText(frame ? "Meters stopped \u2014 waiting for Peakwell" : "Waiting for Peakwell\u2026", width / 2, height / 2);
    }
    layout.stale = stale;
    layout.deviceName = frame ? frame.deviceName : "";
    layout.framesShown = ++framesShown;
  }

  // At the display's rate, and only when something changed: the newest
  // frame, the staleness, or the window's size.
  let lastSize = "";
  function tick() {
    const now = seconds();
    const isStale = !clock || clock.hasTimedOut(now);
    const size = window.innerWidth + "x" + window.innerHeight + "@" + window.devicePixelRatio;
    if (isStale !== stale || size !== lastSize) { stale = isStale; lastSize = size; dirty = true; }
    if (dirty) { dirty = false; draw(); }
    requestAnimationFrame(tick);
  }
  connect();
  requestAnimationFrame(tick);
})();
</script>
</body>
</html>
)PAGE";

// What stands between an opening and a closing tag, e.g. the inline script.
std::string_view between(std::string_view opening, std::string_view closing) {
    // The search takes the first match in the page, so the tag must be present, written exactly as
    // passed (no attributes), and must not appear earlier, not even in a comment of the page.
    // Adding the tag's own length moves past it: with "<style>", 7 characters long, found at
    // position p, the content starts at p + 7. The tags themselves stay out because a browser
    // hashes what is inside the element.
    const auto start = page.find(opening) + opening.size();
    // The closing tag is looked for from the content's start onwards, so an earlier one cannot
    // match and the length cannot come out negative. substr takes a count, not an end position,
    // hence the subtraction: content from 700 with its closing tag at 900 gives 200 characters.
    // Nothing is trimmed: the line breaks after the opening and before the closing tag belong to
    // the element's text, and leaving out even one would give another hash, so the browser would
    // refuse the block. The result is a view into the constant page, so it stays valid after the
    // call.
    return page.substr(start, page.find(closing, start) - start);
}

// Makes one source expression of the Content-Security-Policy, 'sha256-' followed by the digest in
// base64. The single quotes are part of the policy's syntax: without them a browser would not read
// the entry as a hash. The content must be exactly the text between the tags, since the browser
// computes the same digest over the element it received and compares the two.
std::string hashSource(std::string_view content) {
    // The digest is kept in a named variable because the view built on the next line points into
    // its bytes and must not outlive them. It is used up before the function returns, and the
    // returned string holds its own copy of the text.
    const auto digest = sha256Digest(content);
    // The policy wants base64 of the raw digest bytes, not of their hexadecimal form. The cast
    // lets those bytes be read as characters without changing them, and the size is passed along
    // because a digest may contain zero bytes: a view made from the pointer alone would end at the
    // first of them. A SHA-256 digest has 32 bytes, which makes 44 characters of padded base64.
    return "'sha256-" + base64Text(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())) + "'";
}

}  // namespace

std::string_view webViewerPage() { return page; }

// Both hashes are computed from the page on each call, so an edit to the script or the style needs
// no change here. The price is hashing both blocks every time, which is why the listener calls
// this once, when it is created, and keeps the string for its answers. The header must go out with
// this very page: with other text the hashes would not match and neither script nor style would
// apply.
std::string webViewerPageSecurityPolicy() {
    // default-src 'none' covers the kinds of loading not named after it. connect-src must then
    // allow 'self', or the browser would block the page's own EventSource. base-uri, form-action
    // and frame-ancestors do not fall back to default-src, so each has to be closed by name. The
    // hashes cover the two elements only: a style attribute or an onclick handler added to the
    // markup would be ignored, so styling belongs in the style block and handlers in the script. A
    // second script block would need its own hash, as between finds just the first.
    return "default-src 'none'; script-src " + hashSource(between("<script>", "</script>")) + "; style-src " +
           hashSource(between("<style>", "</style>")) +
           "; connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

}  // namespace peakwell
