// Dataset states and events, data links, master-detail and the in-memory table.
#include "platform/core/Errors.h"
#include "platform/db/DataSource.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/DbFixture.h"
#include "platform/db/MemDataset.h"
#include "platform/db/Query.h"

using namespace db;

namespace {

std::string str(const QString& s) { return s.toStdString(); }

// Records every event of a dataset in order.
struct EventLog {
    std::vector<std::string> events;
    void attach(Dataset& d)
    {
        // Puts a handler in the given slot that notes the event's name, replacing whatever handler
        // was there. It captures this log, so the log must exist for as long as events can fire.
        auto add = [this](Dataset::Event& slot, const char* name) {
            slot = [this, name](Dataset&) { events.push_back(name); };
        };
        add(d.BeforeOpen, "BeforeOpen");
        add(d.AfterOpen, "AfterOpen");
        add(d.BeforeClose, "BeforeClose");
        add(d.AfterClose, "AfterClose");
        add(d.BeforeInsert, "BeforeInsert");
        add(d.OnNewRecord, "OnNewRecord");
        add(d.AfterInsert, "AfterInsert");
        add(d.BeforeEdit, "BeforeEdit");
        add(d.AfterEdit, "AfterEdit");
        add(d.BeforePost, "BeforePost");
        add(d.AfterPost, "AfterPost");
        add(d.BeforeCancel, "BeforeCancel");
        add(d.AfterCancel, "AfterCancel");
        add(d.BeforeDelete, "BeforeDelete");
        add(d.AfterDelete, "AfterDelete");
        add(d.BeforeScroll, "BeforeScroll");
        add(d.AfterScroll, "AfterScroll");
    }
    // Returns the names joined by commas and empties the list, so each check sees just what
    // happened since the previous call.
    std::string take()
    {
        std::string out;
        for (const auto& e : events)
            out += (out.empty() ? "" : ",") + e;
        events.clear();
        return out;
    }
};

// A data-aware control stand-in: counts notifications and writes pending text on request.
struct RecordingLink : DataLink {
    int scrolls = 0, changes = 0, states = 0, fieldChanges = 0;
    QString pendingText;
    void dataSetScrolled() override { ++scrolls; }
    void dataSetChanged() override { ++changes; }
    void stateChanged() override { ++states; }
    // The field may be null; only notifications that name a field are counted.
    void recordChanged(Field* f) override
    {
        if (f)
            ++fieldChanges;
    }
    // A null text means nothing was typed and leaves the field alone, while an empty but non-null
    // text would be written. It is cleared afterwards, so the same text is not written twice.
    void updateData() override
    {
        if (!pendingText.isNull())
            dataSet()->FieldByName(QStringLiteral("NOME")).setAsString(pendingText);
        pendingText = QString();
    }
};

// Defines three fields and opens the table; the definitions must come first, as an open table
// refuses new ones. Handlers set before this call also see the opening events.
MemDataset& makeTable(MemDataset& m)
{
    m.addFieldDef(QStringLiteral("ID"), FieldType::Integer);
    m.addFieldDef(QStringLiteral("NOME"), FieldType::String, 20);
    m.addFieldDef(QStringLiteral("VALOR"), FieldType::Float);
    m.CreateDataSet();
    return m;
}

} // namespace

// Pins down the exact event sequence for each operation, since code in handlers relies on which
// event comes before which.
TEST(DatasetEvents, OrderOfInsertEditPostDeleteCancel)
{
    MemDataset m;
    EventLog log;
    log.attach(m);
    makeTable(m);
    EXPECT_EQ(log.take(), "BeforeOpen,AfterOpen"); // no AfterScroll on an empty dataset
    m.Append();
    // The scroll events enclose the new record: BeforeScroll comes before OnNewRecord fills it,
    // and AfterScroll is last of all.
    EXPECT_EQ(log.take(), "BeforeInsert,BeforeScroll,OnNewRecord,AfterInsert,AfterScroll");
    m.FieldByName(QStringLiteral("ID")).setAsInteger(1);
    m.Post();
    EXPECT_EQ(log.take(), "BeforePost,AfterPost");
    m.Edit();
    EXPECT_EQ(log.take(), "BeforeEdit,AfterEdit");
    m.Edit(); // already editing: nothing
    EXPECT_EQ(log.take(), "");
    m.Cancel();
    EXPECT_EQ(log.take(), "BeforeCancel,AfterCancel");
    m.Delete();
    EXPECT_EQ(log.take(), "BeforeDelete,BeforeScroll,AfterDelete,AfterScroll");
    m.Insert();
    m.Cancel(); // a cancelled insert leaves nothing
    EXPECT_EQ(m.RecordCount(), 0);
    // Discards the events of the cancelled insert, so the next check is about Close alone.
    log.take();
    m.Close();
    EXPECT_EQ(log.take(), "BeforeClose,AfterClose");
}

TEST(DatasetEvents, MovingPostsAPendingEdit)
{
    MemDataset m;
    makeTable(m);
    for (int i = 1; i <= 2; ++i) {
        // On the second pass Append finds the first row still in insert state and posts it, so the
        // loop needs no Post.
        m.Append();
        m.FieldByName(QStringLiteral("ID")).setAsInteger(i);
    }
    m.First(); // posts the second row first
    EXPECT_EQ(m.State(), DataSetState::Browse);
    EXPECT_EQ(m.RecordCount(), 2);
    EventLog log;
    log.attach(m);
    m.Edit();
    m.FieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("Primeiro"));
    m.Next();
    // The post is finished before the scroll begins. A handler of BeforePost therefore still sees
    // the record being left.
    EXPECT_EQ(log.take(), "BeforeEdit,AfterEdit,BeforePost,AfterPost,BeforeScroll,AfterScroll");
    m.First();
    EXPECT_EQ(str(m.FieldByName(QStringLiteral("NOME")).AsString()), "Primeiro");
    // Fields can be written only while inserting or editing; First has left the dataset in browse
    // state.
    EXPECT_THROW(m.FieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("x")), EDatabaseError); // browse
}

// A BeforePost handler can veto the post by throwing. The record keeps its state and typed values,
// AfterPost does not run, and a later Post works once the missing value is filled in.
TEST(DatasetEvents, SilentAbortInBeforePostLeavesTheRecordInEdit)
{
    MemDataset m;
    makeTable(m);
    m.BeforePost = [](Dataset& d) {
        if (d.FieldByName(QStringLiteral("NOME")).IsNull())
            throw core::Abort();
    };
    int afterPost = 0;
    m.AfterPost = [&](Dataset&) { ++afterPost; };
    m.Append();
    m.FieldByName(QStringLiteral("ID")).setAsInteger(5);
    EXPECT_THROW(m.Post(), core::Abort);
    // Still Insert and not Edit: the record has not been stored yet, and the Edit call below must
    // not change that.
    EXPECT_EQ(m.State(), DataSetState::Insert);
    EXPECT_EQ(m.FieldByName(QStringLiteral("ID")).AsInteger(), 5);
    EXPECT_EQ(afterPost, 0);
    m.Edit(); // "put back into edit": a no-op
    m.FieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("ok"));
    m.Post();
    EXPECT_EQ(m.State(), DataSetState::Browse);
    EXPECT_EQ(afterPost, 1);
}

TEST(DatasetEvents, MemTableCutsDeclaredSizesAndEmpties)
{
    MemDataset m;
    makeTable(m);
    m.Append();
    m.FieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("uma mensagem bem maior que vinte"));
    m.FieldByName(QStringLiteral("VALOR")).setAsString(QStringLiteral("12,5"));
    m.Post();
    // The field is declared with size 20, so the text is cut after its 20th character, in the
    // middle of "maior", without an error.
    EXPECT_EQ(str(m.FieldByName(QStringLiteral("NOME")).AsString()), "uma mensagem bem mai");
    EXPECT_DOUBLE_EQ(m.FieldByName(QStringLiteral("VALOR")).AsFloat(), 12.5);
    EXPECT_THROW(m.addFieldDef(QStringLiteral("X"), FieldType::String), EDatabaseError);
    m.Edit();
    // The text is checked on assignment, not at the post: "abc" is no number, so the field refuses
    // it at once.
    EXPECT_THROW(m.FieldByName(QStringLiteral("VALOR")).setAsString(QStringLiteral("abc")), EDatabaseError);
    m.Cancel();
    m.EmptyDataSet();
    EXPECT_TRUE(m.IsEmpty());
    // Emptying removes the records but leaves the table open with its fields.
    EXPECT_TRUE(m.Active());
    m.Edit(); // empty: Edit inserts
    EXPECT_EQ(m.State(), DataSetState::Insert);
}

// Compares the plain text of a field with its display text. Masks and formats affect only the
// latter; the stored value stays without their punctuation.
TEST(DatasetEvents, MasksAndFormatsShapeTheDisplayText)
{
    MemDataset m;
    m.addFieldDef(QStringLiteral("CONTATO_TEL_FIXO"), FieldType::String, 20);
    m.addFieldDef(QStringLiteral("CONTATO_CPF"), FieldType::String, 11);
    m.addFieldDef(QStringLiteral("DATA_FECHAMENTO"), FieldType::DateTime);
    m.addFieldDef(QStringLiteral("TOTAL"), FieldType::Float);
    // Set before CreateDataSet, which opens the table and so fires this event; the field objects
    // get their masks and formats there.
    m.AfterOpen = [](Dataset& d) {
        // The mask adds only punctuation to what is stored: 1133334444 is shown as (11)3333-4444.
        d.FieldByName(QStringLiteral("CONTATO_TEL_FIXO")).setEditMask(QStringLiteral("!\\(99\\)9999-9999;0;_"));
        d.FieldByName(QStringLiteral("CONTATO_CPF")).setEditMask(QStringLiteral("000.000.000\\-00;0;_"));
        // Here "nn" stands for minutes, as "mm" is the month. The plain text has seconds, which
        // this format leaves out.
        d.FieldByName(QStringLiteral("DATA_FECHAMENTO")).setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
        // The format is written with a comma for thousands and a point for decimals, but the
        // output follows the local style: 1234.5 becomes 1.234,50.
        d.FieldByName(QStringLiteral("TOTAL")).setDisplayFormat(QStringLiteral("#,##0.00"));
    };
    m.CreateDataSet();
    m.Append();
    m.FieldByName(QStringLiteral("CONTATO_TEL_FIXO")).setAsString(QStringLiteral("1133334444"));
    m.FieldByName(QStringLiteral("CONTATO_CPF")).setAsString(QStringLiteral("12345678901"));
    m.FieldByName(QStringLiteral("DATA_FECHAMENTO")).setAsString(QStringLiteral("05/03/2024 10:30"));
    m.FieldByName(QStringLiteral("TOTAL")).setAsFloat(1234.5);
    m.Post();
    const struct {
        const char* field;
        const char* text;
        const char* shown;
    } cases[] = {
        {"CONTATO_TEL_FIXO", "1133334444", "(11)3333-4444"},
        {"CONTATO_CPF", "12345678901", "123.456.789-01"},
        {"DATA_FECHAMENTO", "05/03/2024 10:30:00", "05/03/2024 10:30"},
        {"TOTAL", "1234,5", "1.234,50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        Field& f = m.FieldByName(QString::fromUtf8(c.field));
        EXPECT_EQ(str(f.AsString()), c.text);
        EXPECT_EQ(str(f.DisplayText()), c.shown);
    }
}

// Follows a link through its source: it is told of states, scrolls and changes, and is asked for
// its pending text before a record is stored.
TEST(DataLinks, NotifiedAndAskedToWriteBeforePost)
{
    MemDataset m;
    makeTable(m);
    DataSource source(&m);
    int dataChanges = 0;
    source.OnDataChange = [&](DataSource&, Field*) { ++dataChanges; };
    RecordingLink link;
    link.setDataSource(&source);
    EXPECT_TRUE(link.active());
    m.Append();
    EXPECT_TRUE(link.editing());
    link.pendingText = QStringLiteral("digitado"); // text still in the editor
    // Post first has the link write what is still in its editor, so "digitado" gets into the
    // record although nothing else assigned NOME.
    m.Post();
    EXPECT_EQ(str(m.FieldByName(QStringLiteral("NOME")).AsString()), "digitado");
    EXPECT_EQ(link.fieldChanges, 1);
    // At least one notice for entering insert state and one for returning to browse.
    EXPECT_GE(link.states, 2);
    // A second record is needed so that First really moves the cursor and causes a scroll.
    m.Append();
    m.Post();
    const int scrolls = link.scrolls;
    m.First();
    EXPECT_EQ(link.scrolls, scrolls + 1);

    m.DisableControls();
    m.Next();
    m.First();
    EXPECT_EQ(link.scrolls, scrolls + 1); // nothing while disabled
    const int changes = link.changes;
    // The moves made while disabled are not replayed one by one; a single change notice stands for
    // them all.
    m.EnableControls();
    EXPECT_EQ(link.changes, changes + 1); // one refresh when enabled again
    EXPECT_GT(dataChanges, 0);

    // Taking the dataset away from the source also deactivates the links attached to it.
    source.setDataSet(nullptr);
    EXPECT_FALSE(link.active());
}

// The detail's parameter takes its value from the master's current record by field name, ignoring
// case. Each move of the master reopens the detail with the new value.
TEST_F(DbFixture, MasterScrollReopensTheDetail)
{
    exec("CREATE TABLE empresa(CODIGO_EMPRESA INTEGER, NOME TEXT)");
    exec("CREATE TABLE apuracao(ID INTEGER, CODIGO_EMPRESA INTEGER)");
    exec("INSERT INTO empresa VALUES (1,'A'),(2,'B'),(3,'C')");
    exec("INSERT INTO apuracao VALUES (10,1),(11,1),(20,2)");
    Query master(&database);
    master.SQL().Add(QStringLiteral("SELECT * FROM empresa ORDER BY CODIGO_EMPRESA"));
    DataSource masterSource(&master);
    Query detail(&database);
    detail.SQL().Add(QStringLiteral("SELECT * FROM apuracao WHERE CODIGO_EMPRESA = :codigo_empresa ORDER BY ID"));
    detail.setDataSource(&masterSource);
    int opens = 0;
    detail.AfterOpen = [&](Dataset&) { ++opens; };
    master.Open();
    detail.Open();
    EXPECT_EQ(detail.RecordCount(), 2);
    master.Next();
    // One opening by the test and one caused by the master's move to company 2.
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(detail.RecordCount(), 1);
    EXPECT_EQ(detail.FieldByName(QStringLiteral("ID")).AsInteger(), 20);
    // Company 3 has no rows: the detail is reopened and empty, which is no error.
    master.Next();
    EXPECT_TRUE(detail.IsEmpty());
    // Locate moves the master like any other scroll, so the detail follows back to company 1 and
    // its two rows.
    master.Locate(QStringLiteral("CODIGO_EMPRESA"), core::Variant(1));
    EXPECT_EQ(detail.RecordCount(), 2);

    // A bound parameter wins over the master's field.
    detail.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(2);
    // The new binding is read when the detail opens. The master still stands on company 1, which
    // has two rows; the single row found afterwards is that of company 2.
    detail.Close();
    detail.Open();
    EXPECT_EQ(detail.RecordCount(), 1);
}
