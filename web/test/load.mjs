// The web client's DOM-free core, as the build bundled it (DV_WEB_CORE names
// the bundle; by default the one in ./build).
import { fileURLToPath, pathToFileURL } from "node:url";

const bundle = process.env.DV_WEB_CORE ?? fileURLToPath(new URL("../../build/web/core.mjs", import.meta.url));
export const core = await import(pathToFileURL(bundle).href);
