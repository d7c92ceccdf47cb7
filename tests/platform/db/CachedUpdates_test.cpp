// Cached updates through an update object: atomic apply, row checks, commit and cancel.
#include "platform/db/DatabaseError.h"
#include "platform/db/DbFixture.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"

using namespace db;

namespace {
std::string str(const QString& s) { return s.toStdString(); }
} // namespace

class CachedUpdates : public DbFixture {
protected:
    // Seeds three rows and opens the query with caching on. The tests start from this state:
    // browsing, with the cursor on the record of ID 1.
    void SetUp() override
    {
        DbFixture::SetUp();
        exec("CREATE TABLE apuracao(ID INTEGER PRIMARY KEY, NOME TEXT NOT NULL, VALOR NUMBER(15,2))");
        exec("CREATE TABLE empresa(ID INTEGER, RAZAO TEXT)");
        exec("INSERT INTO apuracao VALUES (1,'um',10),(2,'dois',20),(3,'tres',30)");
        exec("INSERT INTO empresa VALUES (1,'Alfa'),(2,'Beta'),(3,'Gama')");
        update.InsertSQL().Add(QStringLiteral("INSERT INTO apuracao (ID, NOME, VALOR) VALUES (:ID, :NOME, :VALOR)"));
        update.ModifySQL().Add(QStringLiteral("UPDATE apuracao SET NOME = :NOME, VALOR = :VALOR"));
        // OLD_ asks for the value before the edit, so the stored row is found even when the edit
        // changes ID itself.
        update.ModifySQL().Add(QStringLiteral("WHERE ID = :OLD_ID"));
        update.DeleteSQL().Add(QStringLiteral("DELETE FROM apuracao WHERE ID = :OLD_ID"));
        // A joined column is editable in the cache; only the update statements decide what is stored.
        query.SQL().Add(
            QStringLiteral("SELECT a.ID, a.NOME, a.VALOR, e.RAZAO FROM apuracao a JOIN empresa e ON e.ID = a.ID"));
        // The fixed order is what lets tests reach a given row with First, Next and Last.
        query.SQL().Add(QStringLiteral("ORDER BY a.ID"));
        query.setCachedUpdates(true);
        query.setUpdateObject(&update);
        query.Open();
    }
    // Reads the stored rows with a statement of its own, so it never shows changes still waiting
    // in the cache. Columns are joined by "|", rows by ";", and NULL appears as "~".
    std::string table() { return rows("SELECT ID, NOME, VALOR FROM apuracao ORDER BY ID"); }
    void set(const char* field, const QString& value)
    {
        query.FieldByName(QString::fromUtf8(field)).setAsString(value);
    }

    UpdateSQL update;
    // Declared after the update object because members are destroyed in reverse order: the query
    // goes first and never holds a pointer to a destroyed update object.
    Query query{&database};
};

// Makes one change of each kind: the record of ID 1 is edited, ID 2 deleted and ID 4 appended.
// They reach the table together in the apply, and leave the cache only with the commit.
TEST_F(CachedUpdates, ApplyWritesEveryKindAndCommitEmptiesTheCache)
{
    query.Edit();
    set("NOME", QStringLiteral("UM"));
    set("RAZAO", QStringLiteral("ignorada"));
    query.Post();
    query.Next();
    query.Delete();
    query.Append();
    set("ID", QStringLiteral("4"));
    set("NOME", QStringLiteral("quatro"));
    set("VALOR", QStringLiteral("40,5"));
    query.Post();
    EXPECT_TRUE(query.UpdatesPending());
    // The cursor is still on the appended record, so this is that record's status and not one for
    // the whole dataset.
    EXPECT_EQ(query.updateStatus(), UpdateStatus::Inserted);
    EXPECT_EQ(table(), "1|um|10;2|dois|20;3|tres|30"); // nothing written before the apply

    query.ApplyUpdates();
    // RAZAO was edited too, but no update statement has a parameter for it, so its text is not
    // stored. The typed "40,5" arrives as the number 40.5.
    EXPECT_EQ(table(), "1|UM|10;3|tres|30;4|quatro|40.5");
    EXPECT_TRUE(query.UpdatesPending()); // until marked applied
    // Applying writes and committing clears the cache, in that order. A commit without an apply
    // before it would empty the cache with nothing written.
    query.CommitUpdates();
    EXPECT_FALSE(query.UpdatesPending());
    query.ApplyUpdates(); // nothing pending: no-op
    EXPECT_EQ(table(), "1|UM|10;3|tres|30;4|quatro|40.5");
    query.First();
    Field& nome = query.FieldByName(QStringLiteral("NOME"));
    // The commit moves the baseline: the old value is now "UM", as written, and no longer the "um"
    // first fetched.
    EXPECT_EQ(str(nome.OldValue().toString()), "UM");
    query.Edit();
    nome.setAsString(QStringLiteral("de novo"));
    EXPECT_EQ(str(nome.OldValue().toString()), "UM"); // during the edit: as fetched/committed
    query.Post();
    EXPECT_EQ(str(nome.OldValue().toString()), "UM"); // pending in the cache
    EXPECT_EQ(str(nome.NewValue().toString()), "de novo");
    // Cancelling goes back to the last committed values, so the name returns to "UM" and not to
    // "um".
    query.CancelUpdates();
    EXPECT_EQ(str(nome.AsString()), "UM");
}

// Queues two changes that could be stored and one that cannot, to show that the apply is all or
// nothing and that the cache survives the failure for another try.
TEST_F(CachedUpdates, FailingApplyLeavesTheTableUnchangedAndARetrySucceedsOnce)
{
    query.Edit();
    set("NOME", QStringLiteral("UM"));
    query.Post();
    query.Append();
    set("ID", QStringLiteral("5"));
    set("NOME", QStringLiteral("cinco"));
    query.Post();
    query.Append();
    set("ID", QStringLiteral("6")); // NOME missing: NOT NULL fails
    // The cache accepts the record without a NOME; the constraint belongs to the table and is
    // checked only when the insert runs.
    query.Post();
    const std::string before = table();
    try {
        query.ApplyUpdates();
        ADD_FAILURE() << "apply succeeded";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_NOTNULL);
    }
    // The edit of ID 1 and the insert of ID 5 are valid by themselves, so an equal table shows
    // that they are not kept when the third change fails.
    EXPECT_EQ(table(), before);
    EXPECT_TRUE(query.UpdatesPending());
    // The failed apply must not leave a transaction open, or later statements would run inside it
    // unnoticed.
    EXPECT_FALSE(database.InTransaction());

    // The cursor still stands on the refused record, so this edit repairs ID 6 in place. The retry
    // then sends all three changes; had ID 5 been kept by the first try, its primary key would now
    // collide.
    query.Edit();
    set("NOME", QStringLiteral("seis"));
    query.Post();
    query.ApplyUpdates();
    query.CommitUpdates();
    EXPECT_EQ(table(), "1|UM|10;2|dois|20;3|tres|30;5|cinco|~;6|seis|~");
}

// An update that hits no row and one that hits several are both conflicts. In the first case the
// row is deleted before the apply; in the second, VALOR >= 10 matches all three rows.
TEST_F(CachedUpdates, ModifyMustTouchExactlyOneRow)
{
    const struct {
        const char* name;
        const char* modify;
        const char* setUp;
    } cases[] = {
        {"row changed by someone else", "UPDATE apuracao SET NOME = :NOME WHERE ID = :OLD_ID",
         "DELETE FROM apuracao WHERE ID = 1"},
        {"key not unique", "UPDATE apuracao SET NOME = :NOME WHERE VALOR >= :OLD_VALOR", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same three rows, since the previous one may have deleted some.
        // The query is reopened below to fetch them.
        exec("DELETE FROM apuracao; INSERT INTO apuracao VALUES (1,'um',10),(2,'dois',20),(3,'tres',30)");
        // setText replaces the whole statement, both lines that SetUp added.
        update.ModifySQL().setText(QString::fromUtf8(c.modify));
        query.Close();
        query.Open();
        query.Edit();
        set("NOME", QStringLiteral("novo"));
        query.Post();
        // Runs after the post, so the change is already cached when its row disappears. An empty
        // string means the case needs no such step.
        if (*c.setUp)
            exec(c.setUp);
        const std::string before = table();
        const Bookmark edited = query.GetBookmark();
        // No retry can store it: the conflict names the record, its cached values and its key.
        try {
            query.ApplyUpdates();
            ADD_FAILURE() << "applied";
        } catch (const ERecordConflict& e) {
            EXPECT_EQ(e.record(), edited);
            // One value per selected column: ID, NOME, VALOR, RAZAO. Index 1 below is therefore
            // NOME, and the assertion guards that access.
            ASSERT_EQ(e.values().size(), 4U);
            EXPECT_EQ(str(e.values()[1].toString()), "novo");
            // The key is taken from the statement: the fields it reads through OLD_ parameters.
            // That is ID in the first case and VALOR in the second, reported as field indexes.
            EXPECT_EQ(e.keyFields(),
                      std::vector<int>{query.FieldByName(QString::fromLatin1(*c.setUp ? "ID" : "VALOR")).Index()});
        }
        EXPECT_EQ(table(), before);
        EXPECT_TRUE(query.UpdatesPending());
        // Drops the rejected edit, so the next case does not begin with a change pending.
        query.CancelUpdates();
    }
}

// One conflict holds back the whole apply. Once the record in conflict is dropped, the remaining
// edit and deletion must go through on the second try.
TEST_F(CachedUpdates, AConflictDroppedLetsTheOtherChangesApply)
{
    query.Edit();
    set("NOME", QStringLiteral("um novo"));
    query.Post();
    // Taken while the cursor is on the first record, to be compared later with the one the
    // conflict reports.
    const Bookmark first = query.GetBookmark();
    query.Next();
    query.Edit();
    set("NOME", QStringLiteral("dois novo"));
    query.Post();
    query.Next();
    query.Delete(); // the third, and the cursor with it
    exec("DELETE FROM apuracao WHERE ID = 1"); // another session
    Bookmark conflicting;
    try {
        query.ApplyUpdates();
    } catch (const ERecordConflict& e) {
        conflicting = e.record();
    }
    EXPECT_EQ(conflicting, first);
    // The statements for IDs 2 and 3 would each have matched one row, yet neither change is kept:
    // "dois" has its old name and "tres" is still there.
    EXPECT_EQ(table(), "2|dois|20;3|tres|30");
    // Dropping gives up the record together with its pending change. With ID 1 dropped and ID 3
    // deleted, just ID 2 is left in the buffer.
    query.dropRecord(conflicting);
    // The record leaves the buffer as it left the table; the cursor stays where it was.
    EXPECT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(str(query.FieldByName(QStringLiteral("NOME")).AsString()), "dois novo");
    // A bookmark of a dropped record must no longer be accepted as a position.
    EXPECT_FALSE(query.BookmarkValid(first));
    query.ApplyUpdates();
    query.CommitUpdates();
    EXPECT_EQ(table(), "2|dois novo|20");
    EXPECT_FALSE(query.UpdatesPending());
}

// Queues edits of all three rows, a deletion of the third and an insert of ID 4, then reverts one
// record by its bookmark. What remains in the buffer and what then reaches the table are checked
// separately.
TEST_F(CachedUpdates, RevertRecordUndoesOneRecordsChangeOnly)
{
    // Every record gets a change; one is reverted and the others stay pending.
    const struct {
        const char* name;
        // Index into the bookmarks collected below: 0 to 2 are the edited rows, 3 is the appended
        // one.
        int record; // 0-based, in the order the changes are made below
        const char* names; // what the buffer shows after the revert, in order
        const char* stored; // after applying what is left
    } cases[] = {
        {"a change gets the values as read back", 0, "um,DOIS,quatro,", "1|um|10;2|DOIS|20;4|quatro|~"},
        {"an insert leaves", 3, "UM,DOIS,", "1|UM|10;2|DOIS|20"},
        {"a deletion comes back with its earlier change", 2, "UM,DOIS,TRES,quatro,",
         "1|UM|10;2|DOIS|20;3|TRES|30;4|quatro|~"},
        {"an edit is cancelled with it", 1, "UM,dois,quatro,", "1|UM|10;2|dois|20;4|quatro|~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM apuracao; INSERT INTO apuracao VALUES (1,'um',10),(2,'dois',20),(3,'tres',30)");
        query.Close();
        query.Open();
        std::vector<Bookmark> records;
        for (const char* nome : {"UM", "DOIS", "TRES"}) {
            query.Edit();
            set("NOME", QString::fromUtf8(nome));
            query.Post();
            // The third record's bookmark is taken before its deletion; it is the way to name that
            // record once it has left the visible rows.
            records.push_back(query.GetBookmark());
            query.Next();
        }
        // The last Next has run past the end; Last puts the cursor on the third record, which is
        // the one to delete.
        query.Last();
        query.Delete();
        query.Append();
        set("ID", QStringLiteral("4"));
        set("NOME", QStringLiteral("quatro"));
        query.Post();
        records.push_back(query.GetBookmark());
        // Just this case leaves an edit open, on the record about to be reverted. The revert has
        // to discard "typed", not post it, and end in browse state.
        if (c.record == 1) {
            query.First();
            query.Next();
            query.Edit();
            set("NOME", QStringLiteral("typed"));
        }
        // For record 2 this undoes the deletion alone: the earlier edit stays, so the record comes
        // back as "TRES" and is later stored so.
        query.revertRecord(records[static_cast<std::size_t>(c.record)]);
        EXPECT_EQ(query.State(), DataSetState::Browse);
        std::string names;
        for (query.First(); !query.Eof(); query.Next())
            names += str(query.FieldByName(QStringLiteral("NOME")).AsString()) + ",";
        EXPECT_EQ(names, c.names);
        EXPECT_TRUE(query.UpdatesPending());
        // Applies the changes that were not reverted. In case 0 that leaves ID 1 as "um" while the
        // edit of ID 2, the deletion of ID 3 and the insert of ID 4 are written.
        query.ApplyUpdates();
        query.CommitUpdates();
        EXPECT_EQ(table(), c.stored);
    }
}

TEST_F(CachedUpdates, DeletingARowAlreadyGoneCountsAsDeleted)
{
    // Two grid rows of one stored row, deleted one after the other.
    query.SQL().setText(
        QStringLiteral("SELECT a.ID, a.NOME FROM apuracao a JOIN empresa e ON e.ID <= 2 WHERE a.ID = 1"));
    query.Open();
    // The join condition ignores a.ID and matches companies 1 and 2, so the one row of ID 1
    // appears twice.
    ASSERT_EQ(query.RecordCount(), 2);
    query.Delete();
    query.ApplyUpdates();
    query.CommitUpdates();
    // The stored row went with the first delete, so this one matches nothing. Unlike an update
    // without a match, that is accepted: the wanted result is already there.
    query.Delete();
    query.ApplyUpdates();
    query.CommitUpdates();
    EXPECT_TRUE(query.IsEmpty());
    EXPECT_EQ(table(), "2|dois|20;3|tres|30");

    exec("INSERT INTO apuracao VALUES (7,'x',1),(8,'x',1)");
    update.DeleteSQL().setText(QStringLiteral("DELETE FROM apuracao WHERE NOME = :OLD_NOME"));
    query.SQL().setText(QStringLiteral("SELECT ID, NOME FROM apuracao WHERE ID = 7"));
    query.Open();
    query.Delete();
    // The record shown is ID 7, but its old name "x" also matches ID 8. Too many matches are still
    // an error for a delete.
    EXPECT_THROW(query.ApplyUpdates(), EDatabaseError); // a delete of two rows
    // Both rows must survive, so the delete that matched too much was undone.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM apuracao WHERE NOME = 'x'"), "2");
}

TEST_F(CachedUpdates, CancelUpdatesRevertsEverything)
{
    query.Edit();
    set("NOME", QStringLiteral("mudado"));
    query.Post();
    query.Last();
    query.Delete();
    query.Append();
    set("ID", QStringLiteral("9"));
    // NOME is left out on purpose of no consequence: the record is cancelled before the table
    // could refuse it.
    query.Post();
    query.CancelUpdates();
    EXPECT_FALSE(query.UpdatesPending());
    // Three again: the deleted record has come back and the appended one is gone.
    EXPECT_EQ(query.RecordCount(), 3);
    std::string names;
    for (query.First(); !query.Eof(); query.Next())
        names += str(query.FieldByName(QStringLiteral("NOME")).AsString()) + ",";
    EXPECT_EQ(names, "um,dois,tres,");
}

// When the caller already has a transaction open, the apply works inside it and leaves its end to
// the caller.
TEST_F(CachedUpdates, ApplyJoinsTheActiveTransaction)
{
    database.StartTransaction();
    query.Edit();
    set("NOME", QStringLiteral("na transação"));
    query.Post();
    query.ApplyUpdates();
    query.CommitUpdates();
    // CommitUpdates concerns the cache alone. The database transaction stays open, so the rollback
    // below still undoes the applied edit.
    EXPECT_TRUE(database.InTransaction());
    database.Rollback();
    EXPECT_EQ(table(), "1|um|10;2|dois|20;3|tres|30");
}

TEST_F(CachedUpdates, CommentOnlyStatementsWriteNothing)
{
    // A statement holding nothing but a comment counts as nothing to run: the apply succeeds and
    // the appended record is not stored.
    UpdateSQL placeholder;
    placeholder.InsertSQL().Add(QStringLiteral("/* inserido para permitir inserir */"));
    query.setUpdateObject(&placeholder);
    query.Append();
    set("ID", QStringLiteral("9"));
    query.Post();
    query.ApplyUpdates();
    EXPECT_EQ(table(), "1|um|10;2|dois|20;3|tres|30");
    query.CancelUpdates();
    // The query keeps a pointer to its update object, and the placeholder ends with this test
    // before the query does, so the fixture's own object is put back.
    query.setUpdateObject(&update);
}

TEST_F(CachedUpdates, WithoutTheCacheEveryPostWritesAtOnce)
{
    query.CancelUpdates();
    query.setCachedUpdates(false);
    query.Edit();
    set("NOME", QStringLiteral("direto"));
    query.Post();
    EXPECT_EQ(table(), "1|direto|10;2|dois|20;3|tres|30");
    EXPECT_FALSE(query.UpdatesPending());

    query.Append();
    set("ID", QStringLiteral("2")); // duplicate key
    set("NOME", QStringLiteral("x"));
    EXPECT_THROW(query.Post(), EDatabaseError);
    // A refused insert keeps its state and typed values, so changing the ID alone is enough for
    // the next Post to succeed.
    EXPECT_EQ(query.State(), DataSetState::Insert); // still editable, nothing stored
    set("ID", QStringLiteral("8"));
    query.Post();
    // Deletes are direct as well: ID 8 was stored by the Post and is removed here, which leaves
    // the table as it was before the insert.
    query.Delete();
    EXPECT_EQ(table(), "1|direto|10;2|dois|20;3|tres|30");
}

TEST_F(CachedUpdates, AfterPostAndAfterDeleteApplyAtOnce)
{
    // The list forms' pattern: every post and delete is written at once and marked applied.
    auto applyNow = [](Dataset& d) {
        d.ApplyUpdates();
        d.CommitUpdates();
    };
    query.AfterPost = applyNow;
    query.AfterDelete = applyNow;
    query.Edit();
    set("NOME", QStringLiteral("gravado"));
    query.Post();
    EXPECT_EQ(table(), "1|gravado|10;2|dois|20;3|tres|30");
    // The handler ran within Post, so the change is already written and cleared when Post returns.
    EXPECT_FALSE(query.UpdatesPending());
    query.Last();
    query.Delete();
    EXPECT_EQ(table(), "1|gravado|10;2|dois|20");
    query.ApplyUpdates(); // a later save finds nothing to do
    EXPECT_EQ(table(), "1|gravado|10;2|dois|20");
}
