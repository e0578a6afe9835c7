// The meter page in a real browser (the system's chromium, headless), served
// by the running program and fed by the stand-in mixer. Pixels are read from
// screenshots at positions the page itself reports (window.peakwellLayout).
//
// node meter_page_test.mjs CONFIG.json
//   CONFIG: { url, program: [argv...], env: {...}, screenshots: folder or "" }
// The program is started and stopped here, by its own process id, to see the
// page dim when the frames stop and come back without a reload.

import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";

const config = JSON.parse(readFileSync(process.argv[2], "utf8"));
const staleSeconds = 2.4;
const colours = {
  green: [28, 199, 94],
  track: [34, 41, 45],
  peak: [150, 166, 153],
};

let failures = 0;
function check(condition, message) {
  console.log((condition ? "ok   " : "FAIL ") + message);
  if (!condition) failures++;
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let program = null;
function startProgram() {
  program = spawn(config.program[0], config.program.slice(1), {
    env: { ...process.env, ...config.env },
    stdio: ["ignore", "inherit", "inherit"],
  });
}
async function stopProgram() {
  if (!program) return;
  const ended = new Promise((resolve) => program.once("exit", resolve));
  program.kill("SIGTERM");
  await ended;
  program = null;
}

async function waitForServer() {
  for (let i = 0; i < 200; i++) {
    try {
      const answer = await fetch(config.url + "frame");
      if (answer.ok) return true;
    } catch (e) {
      // not listening yet
    }
    await sleep(100);
  }
  return false;
}

// The screenshot's pixel at CSS position (x, y), decoded by the browser.
async function pixelsAt(page, points) {
  const png = await page.screenshot({ encoding: "base64" });
  const ratio = await page.evaluate(() => window.devicePixelRatio);
  const reader = await page.browser().newPage();
  const result = await reader.evaluate(
    async (data, points, ratio) => {
      const image = new Image();
      image.src = "data:image/png;base64," + data;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      return points.map(([x, y]) => Array.from(context.getImageData(Math.round(x * ratio), Math.round(y * ratio), 1, 1).data.slice(0, 3)));
    },
    png,
    points,
    ratio,
  );
  await reader.close();
  return result;
}
const near = (a, b, tolerance = 14) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);

// A point low in the track of channel `number` of group `kind`: inside the
// green band whenever the channel has any level above the floor.
function trackPoint(layout, kind, number) {
  const group = layout.groups.find((g) => g.kind === kind);
  const strip = group && group.strips.find((s) => s.number === number);
  if (!strip) return null;
  return [strip.track.x + strip.track.w / 2, strip.track.y + strip.track.h * 0.95];
}

async function waitForLayout(page, predicate, seconds) {
  try {
    await page.waitForFunction(predicate, { timeout: seconds * 1000, polling: 50 });
    return true;
  } catch (e) {
    return false;
  }
}
const layoutOf = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.peakwellLayout)));

const profile = mkdtempSync(join(tmpdir(), "peakwell-chromium-"));
let browser = null;
try {
  startProgram();
  check(await waitForServer(), "the program serves the page at " + config.url);

  browser = await puppeteer.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--no-first-run", "--user-data-dir=" + profile,
    ],
  });
  const page = await browser.newPage();

  // A desktop browser: the groups side by side.
  await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
  await page.goto(config.url, { waitUntil: "load" });
  check(await waitForLayout(page, () => window.peakwellLayout && !window.peakwellLayout.stale &&
      window.peakwellLayout.groups.length === 3, 10), "frames arrive and all three groups are shown");
  await sleep(300);
  let layout = await layoutOf(page);
  check(!layout.stacked, "a landscape window shows the groups side by side");
  check(layout.groups[0].box.x < layout.groups[1].box.x && layout.groups[1].box.x < layout.groups[2].box.x,
    "input, playback and output from left to right");
  check(layout.deviceName === config.deviceName, "the device name is the mixer's: " + layout.deviceName);
  // Channel 1 has a signal; the stand-in mixer sends silence on channel 6.
  const points = [trackPoint(layout, 0, 1), trackPoint(layout, 0, 6), trackPoint(layout, 2, 1), trackPoint(layout, 2, 6)];
  let pixels = await pixelsAt(page, points);
  check(near(pixels[0], colours.green), "input 1 is green: " + pixels[0]);
  check(near(pixels[1], colours.track, 4), "silent input 6 is an empty track: " + pixels[1]);
  check(near(pixels[2], colours.green), "output 1 is green: " + pixels[2]);
  check(near(pixels[3], colours.track, 4), "silent output 6 is an empty track: " + pixels[3]);
  if (config.screenshots) await page.screenshot({ path: join(config.screenshots, "meter-page-desktop.png") });

  // Input 1's held peak line, where the layout says it was drawn. Frames keep
  // coming, so the canvas is read in the same turn as the layout (a
  // screenshot would be of a later drawing).
  const peak = await page.evaluate(() => {
    const strip = window.peakwellLayout.groups[0].strips.find((s) => s.number === 1);
    if (!strip || !strip.peakLine) return null;
    const context = document.getElementById("meters").getContext("2d");
    const ratio = window.devicePixelRatio || 1;
    const x = Math.round((strip.track.x + strip.track.w / 2) * ratio);
    const middle = strip.peakLine.y + strip.peakLine.h / 2;
    const at = (y) => Array.from(context.getImageData(x, Math.floor(y * ratio), 1, 1).data.slice(0, 3));
    return { line: at(middle), above: at(middle - 4), y: strip.peakLine.y, top: strip.track.y };
  });
  check(peak !== null && peak.y > peak.top, "input 1 has a held peak line inside its track" + (peak ? " at " + peak.y.toFixed(1) : ""));
  check(peak !== null && near(peak.line, colours.peak, 4), "the held peak line is drawn there: " + (peak && peak.line));
  check(peak !== null && !near(peak.above, colours.peak, 30), "and not 4 pixels above it: " + (peak && peak.above));

  // A phone held upright: the groups stacked, each across the width.
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  // (The page loads again for it, so the first frame is waited for too.)
  check(await waitForLayout(page, () => window.peakwellLayout.width === 390 && window.peakwellLayout.stacked &&
      window.peakwellLayout.groups.length === 3, 5), "at 390 x 844 the groups are stacked");
  layout = await layoutOf(page);
  const boxes = layout.groups.map((g) => g.box);
  check(boxes.every((b, i) => i === 0 || b.y >= boxes[i - 1].y + boxes[i - 1].h),
    "each group below the one before, none overlapping");
  check(boxes.every((b) => b.x >= 0 && b.x + b.w <= 390 && b.w > 300), "each group spans the phone's width");
  check(boxes[2].y + boxes[2].h <= 844, "all groups fit the screen's height");
  pixels = await pixelsAt(page, [trackPoint(layout, 1, 1), trackPoint(layout, 1, 6)]);
  check(near(pixels[0], colours.green), "on the phone playback 1 is green: " + pixels[0]);
  check(near(pixels[1], colours.track, 4), "on the phone silent playback 6 is an empty track: " + pixels[1]);
  if (config.screenshots) await page.screenshot({ path: join(config.screenshots, "meter-page-phone.png") });

  // (A change to a mobile viewport loads the page again; from here on it must not.)
  await page.evaluate(() => { window.loadedOnce = true; });

  // The frames stop: the page dims within the staleness time and says so.
  const stoppedAt = Date.now();
  await stopProgram();
  const dimmed = await waitForLayout(page, () => window.peakwellLayout.stale, staleSeconds + 2);
  const dimSeconds = (Date.now() - stoppedAt) / 1000;
  check(dimmed && dimSeconds <= staleSeconds + 1.5, "the page dims " + dimSeconds.toFixed(2) + " s after the program stopped");
  layout = await layoutOf(page);
  pixels = await pixelsAt(page, [trackPoint(layout, 1, 1)]);
  check(!near(pixels[0], colours.green) && pixels[0][1] < 120, "the green is dimmed: " + pixels[0]);
  if (config.screenshots) await page.screenshot({ path: join(config.screenshots, "meter-page-stopped.png") });

  // They come back: the same page (no reload) shows live meters again.
  startProgram();
  check(await waitForLayout(page, () => !window.peakwellLayout.stale, 15), "the meters come back by themselves");
  check(await page.evaluate(() => window.loadedOnce === true), "without a reload");
  layout = await layoutOf(page);
  pixels = await pixelsAt(page, [trackPoint(layout, 1, 1)]);
  check(near(pixels[0], colours.green), "playback 1 is green again: " + pixels[0]);
} catch (error) {
  console.log("FAIL " + (error && error.stack ? error.stack : error));
  failures++;
} finally {
  if (browser) await browser.close();
  await stopProgram();
  rmSync(profile, { recursive: true, force: true });
}
console.log(failures === 0 ? "PASS" : failures + " check(s) failed");
process.exit(failures === 0 ? 0 : 1);
