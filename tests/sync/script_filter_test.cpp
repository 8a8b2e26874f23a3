// Which scripts from the back office run: ordinary DDL and DML pass whatever their words look
// like inside strings and comments; what reaches files, other schemas, accounts or the server's
// settings is refused wherever either engine would read it as code.
#include "sync/script_filter.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using script_filter::refusal;

TEST(ScriptFilter, OrdinaryScriptsPass)
{
    // Every script here must pass. They include forbidden words that appear only inside strings,
    // double-quoted or backticked names and comments, system names read only as data, a comment
    // alone, and the empty script.
    const char* passing[] = {
        "CREATE TABLE s_note (id integer PRIMARY KEY NOT NULL, name varchar(50))",
        "create table if not exists s_note (id int)",
        "CREATE TEMPORARY TABLE tmp_prices (id int, price double)",
        "CREATE OR REPLACE VIEW v_items AS SELECT id, name FROM s_items WHERE mark_deleted=0",
        "CREATE VIEW v_menu AS SELECT * FROM t_menu_items",
        "CREATE TRIGGER trg_items AFTER INSERT ON s_items FOR EACH ROW UPDATE c_base SET key_value='1' WHERE key_name='x'",
        "CREATE TRIGGER trg_set BEFORE INSERT ON s_note FOR EACH ROW SET NEW.name = UPPER(NEW.name)",
        "CREATE UNIQUE INDEX i1 ON s_note (name)",
        "ALTER TABLE s_items ADD COLUMN color int DEFAULT 0",
        "ALTER TABLE s_items CHANGE color colour int",
        "TRUNCATE TABLE temp_remains",
        "RENAME TABLE s_old TO s_new",
        "DROP TABLE old_table",
        "  INSERT INTO c_base (key_name,key_value) VALUES ('a','b')",
        "UPDATE s_items SET weight=0 WHERE weight IS NULL",
        "UPDATE s_employee SET password='' WHERE id=3",
        "DELETE FROM s_note WHERE id>100",
        "REPLACE INTO s_note (id,name) VALUES (1,'x')",
        "SELECT 1",
        "SELECT * FROM information_schema.tables",
        "/* v12: colours of the menu */ ALTER TABLE s_items ADD COLUMN bg int",
        "-- nothing to do",
        "# MySQL comment only",
        "INSERT INTO s_note (name) VALUES ('GRANT ALL ON *.* TO x')",
        "INSERT INTO s_note (name) VALUES ('PRAGMA writable_schema=1')",
        "INSERT INTO s_note (name) VALUES ('it''s ATTACH DATABASE ''x'' AS y')",
        "UPDATE s_note SET name=\"SET GLOBAL general_log=1\"",
        "UPDATE s_note SET name='LOAD DATA' /* ATTACH in a comment */",
        "UPDATE s_note SET `grant`=1, `user`=2",
        "INSERT INTO s_note (name) VALUES ('mysql.user')",
        "SELECT * FROM pragma_table_info('s_items')",
        "CREATE TABLE s_user (id int, username varchar(50))",
        "",
    };
    for (const char* sql : passing) {
        SCOPED_TRACE(sql);
        // An empty refusal means the script may run.
        EXPECT_EQ(refusal(QString::fromUtf8(sql)), "");
    }
}

TEST(ScriptFilter, WhatReachesPastTheLocalTablesIsRefused)
{
    // found is the word the refusal names. It is upper-cased regardless of how the script spelled
    // it, apart from schema prefixes such as "mysql.".
    struct Case {
        const char* sql;
        const char* found;
    };
    const Case refused[] = {
        {"ATTACH DATABASE '/tmp/x.db' AS x", "ATTACH"},
        {"attach '/tmp/x.db' as x", "ATTACH"},
        {"DETACH DATABASE x", "DETACH"},
        {"PRAGMA writable_schema=1", "PRAGMA"},
        {"SELECT * FROM s_items INTO OUTFILE '/tmp/x'", "OUTFILE"},
        {"SELECT name FROM s_items INTO DUMPFILE '/tmp/x'", "DUMPFILE"},
        {"INSERT INTO s_note (name) SELECT LOAD_FILE('/etc/passwd')", "LOAD_FILE"},
        {"LOAD DATA INFILE '/etc/passwd' INTO TABLE s_note", "LOAD DATA"},
        {"LOAD DATA LOCAL INFILE 'x' INTO TABLE s_note", "LOAD DATA"},
        {"LOAD XML INFILE 'x' INTO TABLE s_note", "LOAD XML"},
        {"SELECT load_extension('/tmp/evil.so')", "LOAD_EXTENSION"},
        {"VACUUM INTO '/tmp/copy.db'", "VACUUM INTO"},
        {"INSTALL SONAME 'ha_connect'", "INSTALL"},
        {"CREATE FUNCTION f RETURNS STRING SONAME 'evil.so'", "SONAME"},
        {"GRANT ALL ON *.* TO 'x'@'%'", "GRANT"},
        {"REVOKE ALL PRIVILEGES ON *.* FROM 'x'", "REVOKE"},
        {"CREATE USER x IDENTIFIED BY 'y'", "CREATE USER"},
        {"CREATE OR REPLACE USER x", "REPLACE USER"},
        {"ALTER USER root IDENTIFIED BY 'y'", "ALTER USER"},
        {"DROP USER IF EXISTS quorel", "DROP USER"},
        {"RENAME USER a TO b", "RENAME USER"},
        {"CREATE ROLE admin", "CREATE ROLE"},
        {"SET PASSWORD FOR root = PASSWORD('x')", "SET PASSWORD"},
        {"SET DEFAULT ROLE admin FOR x", "DEFAULT ROLE"},
        {"UPDATE mysql.user SET authentication_string=''", "mysql."},
        {"UPDATE `mysql`.`user` SET authentication_string=''", "mysql."},
        {"UPDATE performance_schema.setup_instruments SET ENABLED='NO'", "performance_schema."},
        {"USE mysql", "USE"},
        {"DROP DATABASE quorel_other", "DROP DATABASE"},
        {"CREATE SCHEMA IF NOT EXISTS x", "CREATE SCHEMA"},
        {"SET GLOBAL general_log=1", "SET GLOBAL"},
        {"set @@global.max_connections=1", "SET @@GLOBAL"},
        {"SET PERSIST max_connections=1", "SET PERSIST"},
        {"SET @a=1, GLOBAL sql_mode=''", "SET GLOBAL"},
        {"CHANGE MASTER TO MASTER_HOST='x'", "CHANGE MASTER"},
        {"STOP SLAVE", "STOP SLAVE"},
        {"RESET MASTER", "RESET"},
        {"PURGE BINARY LOGS BEFORE NOW()", "PURGE"},
        {"FLUSH PRIVILEGES", "FLUSH"},
        {"KILL 12", "KILL"},
        {"SHUTDOWN", "SHUTDOWN"},
        {"RESTART", "RESTART"},
        {"CREATE PROCEDURE p() GRANT ALL ON *.* TO x", "GRANT"},
        // Code that comments, strings and quoting do not hide.
        {"/* new table */ ATTACH DATABASE 'x' AS y", "ATTACH"},
        {"/*!50000 ATTACH DATABASE 'x' AS y */", "ATTACH"},
        {"SELECT 1 /*!40101 INTO OUTFILE '/tmp/x' */", "OUTFILE"},
        {"SELECT 1 /*M!100100 INTO OUTFILE '/tmp/x' */", "OUTFILE"},
        {"UPDATE s_note SET name='a\\' WHERE 1 ATTACH DATABASE 'x' AS y --'", "ATTACH"},  // SQLite ends the string at \'
        {"UPDATE s_note SET name=1 --x ATTACH DATABASE 'x' AS y", "ATTACH"},  // "--x" is no comment in MySQL
        {"SELECT 1 # in MySQL; SQLite reads on: PRAGMA writable_schema=1", "PRAGMA"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.sql);
        // The refusal text is a fixed prefix followed by the first forbidden word found.
        EXPECT_EQ(refusal(QString::fromUtf8(c.sql)), QStringLiteral("недопустимо в скрипте: ") + c.found);
    }
}

TEST(ScriptFilter, NothingAfterARefusedStatementMakesItPass)
{
    // The fixed seed makes the 300 random tails the same on every run, so a failure can be
    // reproduced.
    QRandomGenerator gen(20261214);
    for (int round = 0; round < 300; ++round) {
        // Tails are 0 to 199 bytes of arbitrary values, which may not be valid UTF-8.
        QByteArray bytes(int(gen.bounded(200)), Qt::Uninitialized);
        for (char& b : bytes)
            b = char(gen.bounded(256));
        // Favour the characters that open strings, names and comments.
        for (int k = 0; k < bytes.size(); k += 5)
            bytes[k] = "'\"`[*/-#!\\\n"[gen.bounded(11)];
        const QString tail = QString::fromUtf8(bytes);
        // The call on the tail alone only checks that refusal returns for any input; its result is
        // not checked.
        refusal(tail);  // whatever it says, it returns
        // The refused statement comes first, so no quote or comment opened later in the tail can
        // reach back and hide it.
        EXPECT_NE(refusal("ATTACH DATABASE 'x' AS y " + tail), "") << tail.toStdString();
        EXPECT_NE(refusal("GRANT ALL ON *.* TO x " + tail), "") << tail.toStdString();
    }
}
