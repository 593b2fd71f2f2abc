// The contact sheet in a real browser: Debian's chromium, headless, driven by puppeteer-core.
// A small library is made with vrmesh, its sheet written and opened from disk; the page must
// load without a console error, show one card per file with its figures, filter, sort, load
// every picture, open a card's details, and fit a narrow window.
// Usage: node sheet_browser.mjs VRMESH TEST_DATA WORK_DIR CHROMIUM NODE_MODULES
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [vrmesh, testData, work, chromium, modules] = process.argv.slice(2);
const puppeteer = createRequire(path.join(modules, "x.js"))("puppeteer-core");

const run = (...args) => execFileSync(vrmesh, args, { encoding: "utf8" });
fs.rmSync(work, { recursive: true, force: true });
const lib = path.join(work, "lib");
fs.mkdirSync(path.join(lib, "props"), { recursive: true });
// Figures known from the sample's options; a name that must reach the page as text; a file that
// does not verify.
const samples = [
  { file: "big-ring.vrmesh", args: ["--voxels", "6", "--faces-per-voxel", "500", "--materials", "2"], faces: 3000 },
  { file: "props/small <ring>.vrmesh", args: ["--voxels", "2", "--faces-per-voxel", "60", "--materials", "4"], faces: 120 },
  { file: "mid-ring.vrmesh", args: ["--voxels", "4", "--faces-per-voxel", "300", "--materials", "1"], faces: 1200 },
];
for (const s of samples) run("sample", path.join(lib, s.file), ...s.args);
run("convert", path.join(testData, "convert", "crates.obj"), path.join(lib, "props", "crates.vrmesh"), "--quiet");
fs.writeFileSync(path.join(lib, "cut.vrmesh"), Buffer.from("vray\x0c\0\0\0\0\0\0\0", "latin1"));
// A name that is not UTF-8: its picture must still load.
fs.copyFileSync(path.join(lib, "mid-ring.vrmesh"), Buffer.concat([Buffer.from(lib + "/odd-"), Buffer.from([0xff]), Buffer.from(".vrmesh")]));
console.log(run("sheet", lib).trim());
const page_ = path.join(lib, "sheet.html");

const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--allow-file-access-from-files"],
});
const problems = [];
try {
  const page = await browser.newPage();
  page.on("console", m => { if (m.type() === "error" || m.type() === "warning") problems.push(`console ${m.type()}: ${m.text()}`); });
  page.on("pageerror", e => problems.push(`page error: ${e.message}`));
  page.on("requestfailed", r => problems.push(`request failed: ${r.url()} ${r.failure()?.errorText}`));
  await page.setViewport({ width: 1100, height: 800 });
  await page.goto(pathToFileURL(page_).href, { waitUntil: "load" });

  const cards = () => page.$$eval(".card:not([hidden])", els => els.map(e => ({
    name: e.querySelector(".name").textContent,
    faces: Number(e.querySelector(".faces").textContent.replace(/,/g, "")),
    voxels: Number(e.querySelector(".voxels").textContent),
    size: e.querySelector(".size").textContent,
    materials: e.querySelector(".materials").textContent,
    verifies: e.querySelector(".ok") !== null,
  })));

  // One card per file, in name order, with the file's figures.
  let shown = await cards();
  assert.deepEqual(shown.map(c => c.name),
    ["big-ring.vrmesh", "crates.vrmesh", "cut.vrmesh", "mid-ring.vrmesh", "odd-\ufffd.vrmesh", "small <ring>.vrmesh"]);
  const byName = Object.fromEntries(shown.map(c => [c.name, c]));
  for (const s of samples) {
    const c = byName[path.basename(s.file)];
    assert.equal(c.faces, s.faces, s.file);
    assert.equal(c.voxels, Number(s.args[1]) + 1, s.file);
    assert.ok(c.verifies, s.file);
    const materials = Number(s.args[5]);
    assert.equal(c.materials, Array.from({ length: materials }, (_, i) => `Torus_Band_${i}`).join(", "), s.file);
  }
  assert.equal(byName["odd-\ufffd.vrmesh"].faces, 1200);
  assert.equal(byName["crates.vrmesh"].faces, 24);
  assert.equal(byName["crates.vrmesh"].materials, "Oak, Steel, Felt");
  assert.equal(byName["cut.vrmesh"].verifies, false);
  assert.equal(byName["cut.vrmesh"].size, "12 B");

  // Every picture loads once it is scrolled to.
  const pictures = await page.$$(".card img");
  assert.equal(pictures.length, 5);
  for (const img of pictures) {
    await img.scrollIntoView();
    await page.waitForFunction(e => e.complete && e.naturalWidth > 0, { timeout: 10000 }, img);
    assert.equal(await img.evaluate(e => e.naturalWidth), 256);
  }

  // Filter by name and by material, case aside.
  const filter = async text => {
    await page.$eval("#filter", (e, t) => { e.value = t; e.dispatchEvent(new Event("input")); }, text);
    return (await cards()).map(c => c.name);
  };
  assert.deepEqual(await filter("RING"), ["big-ring.vrmesh", "mid-ring.vrmesh", "small <ring>.vrmesh"]);
  assert.deepEqual(await filter("steel"), ["crates.vrmesh"]);
  assert.deepEqual(await filter("torus_band_3"), ["small <ring>.vrmesh"]);
  assert.equal(await page.$eval("#count", e => e.textContent), "1 of 6 files");
  assert.deepEqual(await filter(""), shown.map(c => c.name));

  // Sorting: most faces first, biggest first, back to names.
  const sortBy = async key => { await page.select("#sort", key); return cards(); };
  const faces = (await sortBy("faces")).map(c => c.faces);
  assert.deepEqual(faces, [...faces].sort((a, b) => b - a));
  assert.equal((await cards())[0].name, "big-ring.vrmesh");
  await sortBy("size");
  const sizeOrder = await page.$$eval(".card", els => els.map(e => e.dataset.i));
  const library = JSON.parse(fs.readFileSync(page_, "utf8").match(/id="library">(.*?)<\/script>/s)[1].replace(/<\\\//g, "</"));
  const bytes = sizeOrder.map(i => library[i].size);
  assert.deepEqual(bytes, [...bytes].sort((a, b) => b - a));
  for (const c of library.filter(c => !c.file.includes("\ufffd")))
    assert.equal(c.size, fs.statSync(path.join(lib, c.file)).size, c.file);
  assert.deepEqual((await sortBy("name")).map(c => c.name), shown.map(c => c.name));

  // A click shows the picture large with the file's details.
  await page.click(".card:nth-child(2) img");
  await page.waitForSelector("#detail[open]");
  const detail = await page.$eval("#detail", d => ({ text: d.querySelector("#facts").innerText, src: d.querySelector("#big").src }));
  assert.match(detail.text, /crates\.vrmesh/);
  assert.match(detail.text, /1: Steel/);
  assert.match(detail.src, /crates\.png$/);
  await page.waitForFunction(() => document.getElementById("big").naturalWidth > 0);
  await page.click("#close");
  assert.equal(await page.$eval("#detail", d => d.open), false);

  // A narrow window: nothing wider than it.
  await page.setViewport({ width: 360, height: 700 });
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
  await page.screenshot({ path: path.join(work, "narrow.png") });
} finally {
  await browser.close();
}
assert.deepEqual(problems, []);
console.log("contact sheet: all browser checks passed");
