// Screenshots of the web client at a desktop window's size and a phone's:
//   node screenshot.mjs URL OUTDIR [NICKNAME]
// With a nickname the page logs in first.
import { launchBrowser, DESKTOP, PHONE } from "./browser.mjs";
import path from "node:path";

const [url, outdir, nickname] = process.argv.slice(2);
const browser = await launchBrowser();
try {
  for (const [name, viewport] of [["desktop", DESKTOP], ["phone", PHONE]]) {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    await page.goto(url, { waitUntil: "load" });
    if (nickname) {
      await page.type("#nickname", nickname + (name === "phone" ? "P" : ""));
      await page.click("#connect");
      await page.waitForFunction(() => document.body.dataset.phase === "InRoom", { timeout: 10000 });
      await new Promise((r) => setTimeout(r, 1500));
    }
    await page.screenshot({ path: path.join(outdir, `web-${name}.png`), fullPage: name === "phone" });
    await page.close();
  }
} finally {
  await browser.close();
}
