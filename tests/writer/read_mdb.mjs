// Prints an Access file as the npm package mdb-reader reads it, for the writer's cross-checks.
//   node read_mdb.mjs MODULES_DIR FILE [TABLE]
// prints {"tables":[...]} (with TABLE also "rowCount" and "columns"), then with TABLE one JSON
// object per row.
// Dates print as "YYYY-MM-DDTHH:MM:SS" (the stored value to the nearest second, no time
// zone), bytes as
// {"hex": "..."}, big integers as text.
import fs from "fs";
import path from "path";
import { pathToFileURL } from "url";

const [modulesDir, file, table] = process.argv.slice(2);
const packageDir = path.join(modulesDir, "mdb-reader");
const manifest = JSON.parse(fs.readFileSync(path.join(packageDir, "package.json"), "utf8"));
const entry = path.join(packageDir, manifest.exports["."].node);
const { default: MDBReader } = await import(pathToFileURL(entry).href);

function plain(value) {
    if (value instanceof Date) return new Date(Math.round(value.getTime() / 1000) * 1000).toISOString().slice(0, 19);
    if (Buffer.isBuffer(value)) return { hex: value.toString("hex") };
    if (typeof value === "bigint") return value.toString();
    return value;
}

const reader = new MDBReader(fs.readFileSync(file));
const tables = reader.getTableNames();
if (!table) {
    console.log(JSON.stringify({ tables }));
} else {
    const t = reader.getTable(table);
    console.log(JSON.stringify({ tables, rowCount: t.rowCount, columns: t.getColumnNames() }));
    for (const row of t.getData()) {
        const out = {};
        for (const [k, v] of Object.entries(row)) out[k] = plain(v);
        console.log(JSON.stringify(out));
    }
}
