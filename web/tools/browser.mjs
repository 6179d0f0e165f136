// A real headless Chromium for the end-to-end tests, the benchmark and the
// screenshots: Debian's chromium (DV_CHROMIUM names another), no download.
import puppeteer from "puppeteer-core";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

export async function launchBrowser() {
  const profile = mkdtempSync(path.join(tmpdir(), "dv-chromium-"));
  const args = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
    // Several pages play at once: none may be slowed down as a background tab.
    "--disable-background-timer-throttling", "--disable-renderer-backgrounding", "--disable-backgrounding-occluded-windows"];
  // As root (CI) Chromium runs only without its sandbox.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: process.env.DV_CHROMIUM ?? "/usr/bin/chromium", args, headless: true,
    protocolTimeout: 30000 });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

export const DESKTOP = { width: 1280, height: 800 };
export const PHONE = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
