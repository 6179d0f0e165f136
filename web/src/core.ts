// Everything of the web client that needs no DOM, for the tests and tools.
export * from "./codec.js";
export * from "./drawing.js";
export * from "./raster.js";
export * from "./pad.js";
export * from "./session.js";
