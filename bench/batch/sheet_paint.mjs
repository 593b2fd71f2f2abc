// The first paint of a contact sheet in headless chromium, a fresh page each round; prints JSON.
// Usage: node sheet_paint.mjs SHEET.html CHROMIUM NODE_MODULES ROUNDS
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [sheet, chromium, modules, rounds] = process.argv.slice(2);
const puppeteer = createRequire(path.join(modules, "x.js"))("puppeteer-core");
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: ["--no-sandbox", "--disable-gpu"] });
const paints = [], largest = [];
let cards = 0, loaded = 0, errors = 0;
try {
  for (let round = 0; round < Number(rounds); ++round) {
    const page = await browser.newPage();
    page.on("pageerror", () => ++errors);
    await page.setViewport({ width: 1280, height: 900 });
    // The largest paint: the cards' pictures and text, once the script has built them.
    await page.evaluateOnNewDocument(() => {
      window.largestPaint = 0;
      new PerformanceObserver(list => { for (const e of list.getEntries()) window.largestPaint = e.startTime; })
        .observe({ type: "largest-contentful-paint", buffered: true });
    });
    await page.goto(pathToFileURL(sheet).href, { waitUntil: "load" });
    await page.waitForFunction(() => performance.getEntriesByName("first-contentful-paint").length > 0);
    await new Promise(done => setTimeout(done, 1000));
    const figures = await page.evaluate(() => ({
      paint: performance.getEntriesByName("first-contentful-paint")[0].startTime,
      largest: window.largestPaint,
      built: document.querySelectorAll(".card").length,
      cards: document.querySelectorAll(".card").length,
      loaded: Array.from(document.images).filter(i => i.complete && i.naturalWidth > 0).length,
    }));
    paints.push(figures.paint);
    largest.push(figures.largest);
    cards = figures.cards;
    loaded = figures.loaded;
    await page.close();
  }
} finally {
  await browser.close();
}
const median = v => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
console.log(JSON.stringify({ cards, loaded, errors, paints, largest, median: median(paints), largestMedian: median(largest) }));
