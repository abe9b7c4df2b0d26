// A stand-in for an Access file: tables held in memory, served through the reader's
// interface, with a version number that plays the file's time stamp.
#pragma once

#include "data/jet/JetReader.h"
#include "data/logdb/SourceAccess.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fake {

struct Cell {
    jet::Value::Kind kind = jet::Value::Kind::Null;
    std::int64_t i = 0;
    double d = 0;
    std::string s;

    static Cell null() { return {}; }
    static Cell integer(std::int64_t v) { return {jet::Value::Kind::Int, v, 0, {}}; }
    static Cell text(std::string v) { return {jet::Value::Kind::Text, 0, 0, std::move(v)}; }
    static Cell date(double accessDays) { return {jet::Value::Kind::DateTime, 0, accessDays, {}}; }
};

struct Table {
    jet::TableInfo info;
    std::vector<std::vector<Cell>> rows;
};

// The state shared by every "open" of the fake file.
struct File {
    std::vector<Table> tables;
    std::int64_t version = 1;                 // changes whenever the content does
    std::int64_t writtenAt = 0;               // the stamp's modification time, ns
    std::int64_t clock = 3'600'000'000'000LL; // "now", ns: an hour after the last write
    int opens = 0;
    std::string lastPath;             // the path of the last open
    std::map<std::string, int> reads; // rows walks per table
    std::string openError;            // when set, open throws jet::Error with it
    std::string readError;            // when set, readRows throws jet::Error with it
    bool cursorWasBusy = false;       // the busy cursor showed during the last open

    Table& table(const std::string& name);
    void changed() { ++version; }
    logdb::SourceAccess access();
};

// GageCheckOut with the log's six columns.
Table gageCheckOut();
std::vector<Cell> logRow(const std::string& serial, const std::string& user, double out, double in,
                         std::int64_t gageId, std::int64_t id);

} // namespace fake
