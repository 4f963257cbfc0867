-- The forum store as the application ships it. First launch copies the
-- built file into the documents folder; the migration then adds the "favs"
-- column and the version table, so shipped stores and stores from older
-- releases take the same road.
CREATE TABLE forums (
    id INTEGER PRIMARY KEY,
    name TEXT,
    forumURL TEXT,
    forumID INTEGER,
    favorite INTEGER NOT NULL DEFAULT 0,
    iconData BLOB
);
CREATE INDEX forums_forumID ON forums (forumID);
