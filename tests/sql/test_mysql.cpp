// The MySQL back end against the private server: values written as bound parameters and read back
// through both protocols, checked against pymysql and the mariadb client; the statement rules
// (NULL padding, bindings, errors) and the column conversions alone.
#include "foundation/errors/myexception.h"
#include "sql/mysql.h"
#include "sql/mysqlconvert.h"
#include "tests/sql/sqltest.h"

#include <QProcess>

using sql::Tag;
using sql::Value;

namespace {

// Writes rows into a table with columns of many MySQL types and reads each back twice, once
// through the text protocol and once through a prepared statement, so that a difference between
// the two conversion paths shows up as a failed comparison. ReadBoth produces the pairs and
// ExpectSame compares them. The fixtures create their table in SetUp, once the base fixture is
// ready. A second group works on a table of three nullable integers and pins the rules for
// bindings, result lifetime, scalars and errors. The last tests call the conversion functions
// directly and need no table.
const char *const kKindsTable =
    "CREATE TABLE Kinds (Id INT PRIMARY KEY, Tiny TINYINT, Small SMALLINT, Number INT, "
    "Big BIGINT, Real4 FLOAT, Real8 DOUBLE, Money DECIMAL(10,2), Wide DECIMAL(30,2), "
    "Day DATE, Clock TIME, Moment DATETIME, Bytes VARBINARY(64), Chars VARCHAR(64), "
    "Words TEXT, Picture LONGBLOB, Medium MEDIUMINT, Yr YEAR, Stamp TIMESTAMP NULL, Fixed CHAR(4)) "
    "ENGINE=InnoDB CHARACTER SET utf8mb4";

// Goes through a VARIANT because VARIANT_TRUE is -1 while the column is expected to hold 1, so a
// raw copy of the variant's number would be noticed.
Value BoolValue(bool b)
{
    VARIANT v{};
    v.vt = VT_BOOL;
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return Value::FromVariant(v);
}

// The cast to char keeps the bit pattern, so -5 becomes the byte 0xFB whether char is signed or
// not.
Value Int8Value(int8_t i)
{
    VARIANT v{};
    v.vt = VT_I1;
    v.cVal = char(i);
    return Value::FromVariant(v);
}

// Equal tag and contents, by the contents' own form.
void ExpectSame(const Value &got, const Value &want)
{
    // A mismatch must end the comparison here, since the getters below are chosen by the wanted
    // tag and would be applied to a value of another kind. ASSERT_EQ returns from this helper
    // only; the calling test goes on.
    ASSERT_EQ(got.GetType(), want.GetType()) << got.ToAnsiString();
    switch (want.GetType()) {
    case Tag::Blob:
        EXPECT_EQ(got.GetBlob(), want.GetBlob());
        break;
    case Tag::Text:
        EXPECT_EQ(got.GetText().bytes, want.GetText().bytes);
        // 65001 is the code page number of UTF-8: text must arrive labelled as UTF-8, not only
        // with the right bytes.
        EXPECT_EQ(got.GetText().codePage, 65001);
        break;
    case Tag::Float:
        // The FLOAT_EQ and DOUBLE_EQ forms allow a few units in the last place, so a number that
        // went through decimal text may differ in its last bit.
        EXPECT_FLOAT_EQ(got.GetFloat(), want.GetFloat());
        break;
    case Tag::Double:
        EXPECT_DOUBLE_EQ(got.GetDouble(), want.GetDouble());
        break;
    case Tag::DateTime:
        EXPECT_TRUE(got.GetDateTime() == want.GetDateTime()) << got.ToAnsiString();
        break;
    default:
        // Everything else, such as integers and decimals, is compared as printed text. The tags
        // already match at this point, so an Int16 5 cannot pass for an Int32 5.
        EXPECT_EQ(got.ToAnsiString(), want.ToAnsiString());
    }
}

// Converts with the invariant locale, so the point in a text such as "-1234.56" is the decimal
// separator on any machine. The text must be a plain number: a failed conversion is recorded, but
// decVal is read all the same.
Value Decimal(const char16_t *text)
{
    Variant from(text);
    Variant to;
    EXPECT_EQ(VariantChangeTypeEx(&to, &from, LOCALE_INVARIANT, 0, VT_DECIMAL), S_OK);
    return Value::FromDecimal(to.decVal);
}

// Reads every column of the first row through the text protocol and through a prepared statement.
std::vector<std::pair<Value, Value>> ReadBoth(sql::Server &server, const std::string &select)
{
    std::vector<std::pair<Value, Value>> out;
    auto plain = server.Execute(select);
    // The text result is still unread when this statement is prepared on the same server object,
    // so the helper also relies on an open result not blocking the next command.
    auto statement = server.Prepare(select);
    auto prepared = statement->Execute();
    EXPECT_TRUE(plain->Next());
    EXPECT_TRUE(prepared->Next());
    for (int i = 0; i < plain->GetColumnCount(); ++i) {
        // Both values start as Null for each column, so nothing from the previous column can be
        // mistaken for the contents of this one.
        Value a, b;
        plain->GetValue(i, &a);
        prepared->GetValue(i, &b);
        out.emplace_back(a, b);
    }
    // The select must match exactly one row. EXPECT is used throughout because the ASSERT macros
    // cannot be used in a function that returns a value.
    EXPECT_FALSE(plain->Next());
    EXPECT_FALSE(prepared->Next());
    return out;
}

} // namespace

class MySqlRoundTrip : public SqlTest {
protected:
    void SetUp() override
    {
        // Must come before Run, which needs the server that the base fixture holds.
        SqlTest::SetUp();
        Run(*m_server, kKindsTable);
    }
};

// Each case inserts a row that binds only Id and the column under test, then selects that column
// back. The bound and the expected value are listed apart because the column type decides what
// returns: an int8 written to TINYINT reads as Int16, and a DATE loses its time of day.
TEST_F(MySqlRoundTrip, EachTagThroughEachColumnTypeAndBothProtocols)
{
    // The length is given because the literal would otherwise end at its embedded zero. The four
    // bytes are a, 0, b and 0xFF, and 0xFF can never occur in UTF-8, so treating the blob as text
    // would damage it.
    const QByteArray zeros("a\0b\xff", 4);
    struct Case {
        const char *what;
        const char *column;
        // The currency case passes a 64-bit count of ten-thousandths as a high and a low half. The
        // count is -12345600: its high word is -1 and its low word 2^32 - 12345600, written as
        // 0xFFFFFFFF - 12345599. Divided by 10000 that is -1234.56.
        Value bound;
        // For the uint32 case, 4000000000 is 0xEE6B2800, which read as a signed 32-bit number is
        // 4000000000 - 2^32 = -294967296.
        Value read;
    } cases[] = {
        {"int8 in TINYINT", "Tiny", Int8Value(-5), Value::FromInt16(-5)},
        {"bool true is the tiny integer 1", "Tiny", BoolValue(true), Value::FromInt16(1)},
        {"int16 in SMALLINT", "Small", Value::FromInt16(-300), Value::FromInt16(-300)},
        {"int32 in INT", "Number", Value::FromInt32(-2000000000), Value::FromInt32(-2000000000)},
        {"uint32 in BIGINT keeps the low 32 bits", "Big", Value::FromUInt32(4000000000u),
         Value::FromInt32(int32_t(4000000000u))},
        {"float", "Real4", Value::FromFloat(0.5f), Value::FromFloat(0.5f)},
        {"double", "Real8", Value::FromDouble(1234567.25), Value::FromDouble(1234567.25)},
        {"currency as decimal text", "Money", sql::MakeCurrencySqlValue(-1, 0xFFFFFFFFu - 12345599u),
         Decimal(u"-1234.56")},
        {"date and time in DATETIME keep the time", "Moment", Value::FromDateTime(2024, 5, 7, 9, 5, 3),
         Value::FromDateTime(2024, 5, 7, 9, 5, 3)},
        {"DATE has zero time", "Day", Value::FromDateTime(2024, 5, 7, 9, 5, 3),
         Value::FromDateTime(2024, 5, 7, 0, 0, 0)},
        {"TIME has a zero date", "Clock", Value::FromDateTime(2024, 5, 7, 9, 5, 3),
         Value::FromDateTime(0, 0, 0, 9, 5, 3)},
        {"e acute in VARCHAR", "Chars", Value::FromText(CString(u"é")), Value::FromText(CString(u"é"))},
        {"emoji in VARCHAR", "Chars", Value::FromText(CString(u"x😀")), Value::FromText(CString(u"x😀"))},
        {"text in VARBINARY is a blob", "Bytes", Value::FromAnsiText("abc"), Value::FromBlob("abc")},
        {"blob with zero bytes", "Bytes", Value::FromBlob(zeros), Value::FromBlob(zeros)},
        {"empty blob stays empty, not NULL", "Bytes", Value::FromBlob(QByteArray()), Value::FromBlob(QByteArray())},
        {"TEXT is text", "Words", Value::FromText(CString(u"long é")), Value::FromText(CString(u"long é"))},
        {"picture in LONGBLOB", "Picture", Value::FromBlob(QByteArray(3 << 20, 'p')),
         Value::FromBlob(QByteArray(3 << 20, 'p'))},
        {"null", "Number", Value(), Value()},
    };
    // One statement serves all cases. The last argument is the number of placeholders and must
    // agree with them and with the list of names below.
    auto insert = m_server->Prepare("INSERT INTO Kinds (Id, Tiny, Small, Number, Big, Real4, Real8, Money, Day, Clock, "
                                    "Moment, Bytes, Chars, Words, Picture) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                                    15);
    // The order must be that of the INSERT, not of CREATE TABLE, because a name's position here is
    // used as its parameter index: Tiny stands at 1 and is bound to parameter 1.
    const std::vector<std::string> columns = {"Id",  "Tiny",  "Small",  "Number", "Big",   "Real4", "Real8",  "Money",
                                              "Day", "Clock", "Moment", "Bytes",  "Chars", "Words", "Picture"};
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        // Bindings survive an execution, so without this the -5 of the first case would be written
        // to Tiny again in the rows that follow.
        insert->ClearBindings();
        insert->Bind(0, Value::FromInt32(id));
        // A case naming a column that is not in the list would get index 15, one past the last
        // parameter, so new columns have to be added to the list and the INSERT together.
        const auto at = std::find(columns.begin(), columns.end(), c.column) - columns.begin();
        insert->Bind(uint32_t(at), c.bound);
        ASSERT_NO_THROW(insert->Execute());
        const auto read =
            ReadBoth(*m_server, std::string("SELECT ") + c.column + " FROM Kinds WHERE Id=" + std::to_string(id));
        ASSERT_EQ(read.size(), 1u);
        {
            SCOPED_TRACE("text protocol");
            ExpectSame(read[0].first, c.read);
        }
        {
            SCOPED_TRACE("prepared statement");
            ExpectSame(read[0].second, c.read);
        }
    }
}

TEST_F(MySqlRoundTrip, WideNumbersAndDecimalsReadAsThePartsSay)
{
    Run(*m_server, "INSERT INTO Kinds (Id, Big, Money, Wide, Medium, Real8) VALUES "
                   "(1, 4294967301, 12.34, 12345678901234567890123456.78, -8000000, 0.1)");
    // The pairs come in select order: 0 is Big, 1 Money, 2 Wide and 3 Real8.
    const auto both = ReadBoth(*m_server, "SELECT Big, Money, Wide, Real8 FROM Kinds");
    // Once the two protocols are known to agree, the expectations below need to look at the text
    // side only.
    for (const auto &[plain, prepared] : both)
        ExpectSame(plain, prepared);
    EXPECT_EQ(both[0].first.ToInt(), 5); // 2^32 + 5: the low 32 bits
    EXPECT_EQ(both[1].first.GetType(), Tag::Decimal);
    EXPECT_DOUBLE_EQ(both[1].first.ToDouble(), 12.34);
    EXPECT_EQ(both[2].first.ToAnsiString(), "12345678901234567890123456.78"); // exact, beyond a double
    EXPECT_DOUBLE_EQ(both[3].first.ToDouble(), 0.1);

    // YEAR is an Int32 in the text protocol and an Int16 prepared; TIMESTAMP keeps its time; CHAR
    // is text.
    Run(*m_server, "INSERT INTO Kinds (Id, Yr, Stamp, Fixed) VALUES (2, 2024, '2024-05-07 09:05:03', 'ab')");
    const auto kinds = ReadBoth(*m_server, "SELECT Yr, Stamp, Fixed FROM Kinds WHERE Id=2");
    ExpectSame(kinds[0].first, Value::FromInt32(2024));
    ExpectSame(kinds[0].second, Value::FromInt16(2024));
    // The year is left out of this loop, since ExpectSame compares tags first and the Int32 and
    // Int16 forms would fail it.
    for (const auto &[plain, prepared] : {kinds[1], kinds[2]})
        ExpectSame(plain, prepared);
    ExpectSame(kinds[1].first, Value::FromDateTime(2024, 5, 7, 9, 5, 3));
    // The column is CHAR(4), yet the value returns as two characters, without the padding.
    ExpectSame(kinds[2].first, Value::FromText(CString(u"ab")));

    // MEDIUMINT has no output binding: the prepared result refuses it, the text protocol reads it.
    auto plain = m_server->Execute("SELECT Medium FROM Kinds WHERE Id=1");
    ASSERT_TRUE(plain->Next());
    Value medium;
    EXPECT_TRUE(plain->GetValue(0, &medium));
    EXPECT_EQ(medium.GetType(), Tag::Int32);
    EXPECT_EQ(medium.ToInt(), -8000000);
    // Prepare stands outside the try block: it is expected to succeed, and the refusal has to come
    // from Execute.
    auto statement = m_server->Prepare("SELECT Medium FROM Kinds");
    try {
        statement->Execute();
        ADD_FAILURE() << "no error";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_FAIL);
    }
    // The refused result left the statement ready to run again.
    auto again = m_server->Prepare("SELECT Id FROM Kinds WHERE Id=1");
    // This runs a second statement while the refused one still exists, so it shows that the
    // connection accepts further work after the failure.
    EXPECT_TRUE(again->Execute()->Next());
}

// An independent client is used in each direction, because a layer that encodes and decodes with
// the same mistake would still agree with itself.
TEST_F(MySqlRoundTrip, PyMySqlReadsWhatTheLayerWroteAndTheReverse)
{
    auto insert = m_server->Prepare("INSERT INTO Kinds (Id, Chars, Moment, Money, Bytes) VALUES (?,?,?,?,?)", 5);
    insert->Bind(0, Value::FromInt32(1));
    insert->Bind(1, Value::FromText(CString(u"é😀")));
    insert->Bind(2, Value::FromDateTime(2024, 5, 7, 9, 5, 3));
    // High word 0 and low word 123400, counted in ten-thousandths, make 12.34.
    insert->Bind(3, sql::MakeCurrencySqlValue(0, 123400));
    insert->Bind(4, Value::FromBlob(QByteArray("\x00\x01", 2)));
    insert->Execute();
    // HEX is computed on the server, so no character set conversion in a client can hide a wrong
    // encoding. The bytes C3A9 are é and F09F9880 the emoji; a two-byte-only path would fail on
    // the second.
    EXPECT_EQ(PyMySql("c = db.cursor()\n"
                      "c.execute('SELECT HEX(Chars), Moment, Money, HEX(Bytes) FROM Kinds WHERE Id=1')\n"
                      "print(repr(c.fetchone()))\n")
                  .trimmed(),
              "('C3A9F09F9880', datetime.datetime(2024, 5, 7, 9, 5, 3), Decimal('12.34'), '0001')");

    // The backslashes are doubled so that Python, not the C++ compiler, turns the escapes into é,
    // the emoji and a zero byte. A real zero byte in the literal would end the script there.
    PyMySql("import datetime, decimal\n"
            "c = db.cursor()\n"
            "c.execute('INSERT INTO Kinds (Id, Chars, Moment, Wide, Picture) VALUES (2, %s, %s, %s, %s)',\n"
            "          ('\\u00e9\\U0001F600', datetime.datetime(1999, 12, 31, 23, 59, 58),\n"
            "           decimal.Decimal('-98765432109876543210.12'), b'\\x00pic'))\n");
    const auto both = ReadBoth(*m_server, "SELECT Chars, Moment, Wide, Picture FROM Kinds WHERE Id=2");
    for (const auto &[plain, prepared] : both)
        ExpectSame(plain, prepared);
    EXPECT_EQ(both[0].first.ToString(), CString(u"é😀"));
    EXPECT_EQ(both[1].first.ToAnsiString(), "1999.12.31.23:59:58");
    EXPECT_EQ(both[2].first.ToAnsiString(), "-98765432109876543210.12");
    EXPECT_EQ(both[3].first.GetBlob(), QByteArray("\x00pic", 4));
}

// Reads the stored bytes with the command-line client, as a check that shares neither this layer
// nor Python.
TEST_F(MySqlRoundTrip, TheMariaDbClientSeesUtf8)
{
    auto insert = m_server->Prepare("INSERT INTO Kinds (Id, Chars) VALUES (1, ?)", 1);
    insert->Bind(0, Value::FromText(CString(u"é")));
    insert->Execute();
    QProcess client;
    // The client accepts --no-defaults only as its first argument; it keeps the machine's own
    // option files out of the test. With -N the column header is dropped, so the output is the
    // value alone.
    client.start("mariadb", {"--no-defaults", QString("--socket=%1").arg(QString::fromStdString(m_settings.socket)),
                             QString("--user=%1").arg(QString::fromStdString(m_settings.user)),
                             QString("--password=%1").arg(QString::fromStdString(m_settings.password)), "-N", "-e",
                             QString("SELECT HEX(Chars) FROM `%1`.Kinds").arg(QString::fromStdString(m_database))});
    // This is also false when the program could not be started, so a machine without the client
    // fails here and not at the comparison.
    ASSERT_TRUE(client.waitForFinished(30000));
    EXPECT_EQ(client.readAllStandardOutput().trimmed(), "C3A9");
}

// All three data columns are nullable, so a parameter that was left out shows as NULL instead of
// failing the insert. Id is left to AUTO_INCREMENT, which lets LastRow find the newest row as the
// one with the highest Id.
class MySqlStatements : public SqlTest {
protected:
    void SetUp() override
    {
        SqlTest::SetUp();
        Run(*m_server, "CREATE TABLE Three (Id INT AUTO_INCREMENT PRIMARY KEY, A INT, B INT, C INT) ENGINE=InnoDB");
    }

    // The row the statement inserted, as "A,B,C" with NULL for a NULL.
    std::string LastRow()
    {
        auto result = m_server->Execute("SELECT A, B, C FROM Three ORDER BY Id DESC LIMIT 1");
        EXPECT_TRUE(result->Next());
        std::string out;
        for (int i = 0; i < 3; ++i) {
            Value v;
            // A false return from GetValue is taken as NULL, so "NULL,7,NULL" means that only B
            // was given a value.
            out += (i ? "," : "") + (result->GetValue(i, &v) ? v.ToAnsiString() : std::string("NULL"));
        }
        return out;
    }
};

// A placeholder without a value must go in as NULL whether Prepare was told the number of
// parameters or got -1, and whether the gap lies before or after the index that was bound.
TEST_F(MySqlStatements, UnboundParametersAreNull)
{
    struct Case {
        const char *what;
        int count;
        void (*bind)(sql::PreparedStmt &);
        const char *row;
    } cases[] = {
        {"index 1 only with the count", 3, [](sql::PreparedStmt &s) { s.Bind(1, Value::FromInt32(7)); }, "NULL,7,NULL"},
        {"index 0 only without a count", -1, [](sql::PreparedStmt &s) { s.Bind(0, Value::FromInt32(5)); },
         "5,NULL,NULL"},
        {"nothing bound without a count", -1, [](sql::PreparedStmt &) {}, "NULL,NULL,NULL"},
        {"index 2 only without a count", -1, [](sql::PreparedStmt &s) { s.Bind(2, Value::FromInt32(8)); },
         "NULL,NULL,8"},
        {"a second binding replaces the first", 3,
         [](sql::PreparedStmt &s) {
             s.Bind(0, Value::FromInt32(1));
             s.Bind(0, Value::FromInt32(2));
         },
         "2,NULL,NULL"},
        {"cleared bindings", 3,
         [](sql::PreparedStmt &s) {
             s.Bind(0, Value::FromInt32(1));
             s.ClearBindings();
         },
         "NULL,NULL,NULL"},
        {"the set flag false", 3, [](sql::PreparedStmt &s) { s.Bind(0, Value::FromInt32(1), false); },
         "NULL,NULL,NULL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new statement for each case keeps the bindings of one from reaching the next.
        auto insert = m_server->Prepare("INSERT INTO Three (A, B, C) VALUES (?,?,?)", c.count);
        c.bind(*insert);
        ASSERT_NO_THROW(insert->Execute());
        EXPECT_EQ(LastRow(), c.row);
    }
}

TEST_F(MySqlStatements, BindingsSurviveExecutionsAndReferencesAreReadWhenRun)
{
    auto insert = m_server->Prepare("INSERT INTO Three (A, B, C) VALUES (?,?,?)", 3);
    // The statement keeps the address, not the number, so the variable has to outlive each
    // execution that uses it. Changing it from 1 to 2 between two runs changes A in the inserted
    // row, while the 10 bound by value stays.
    int32_t variable = 1;
    insert->BindVariable(0, Tag::Int32, &variable);
    insert->Bind(1, Value::FromInt32(10));
    insert->Execute();
    EXPECT_EQ(LastRow(), "1,10,NULL");
    variable = 2;
    EXPECT_EQ(insert->Execute()->GetAffectedRows(), 1);
    EXPECT_EQ(LastRow(), "2,10,NULL");
    EXPECT_EQ(m_server->GetLastInsertId(), 2u);
    // With the flag false the variable is not used: A becomes NULL although the variable still
    // holds 2.
    insert->BindVariable(0, Tag::Int32, &variable, false);
    insert->Execute();
    EXPECT_EQ(LastRow(), "NULL,10,NULL");
}

TEST_F(MySqlStatements, TwoExecutionsGiveIndependentResults)
{
    Run(*m_server, "INSERT INTO Three (A) VALUES (1), (2), (3)");
    auto select = m_server->Prepare("SELECT A FROM Three WHERE A >= ? ORDER BY A", 1);
    select->Bind(0, Value::FromInt32(2));
    std::vector<int> first;
    {
        // The inner scope closes this result before the statement gets a new binding and runs
        // again.
        auto result = select->Execute();
        EXPECT_EQ(result->GetColumnCount(), 1);
        // Next both advances and tests for the end, so the loop needs no third part.
        for (Value v; result->Next();) {
            result->GetValue(0, &v);
            first.push_back(v.ToInt());
        }
    }
    select->Bind(0, Value::FromInt32(3));
    auto second = select->Execute();
    select.reset(); // the result keeps the statement alive
    ASSERT_TRUE(second->Next());
    // GetScalar moves to a row by itself. Next has already taken the only match, 3, so what is
    // left is Null and not that 3.
    EXPECT_EQ(second->GetScalar().GetType(), Tag::Null); // no second row left to read
    EXPECT_EQ(first, (std::vector<int>{2, 3}));
}

// With the unique flag GetScalar has to look past the first row: A holds 5 and 6, so the ordered
// select gives Null with the flag and 5 without it. A Null can therefore mean no result set, no
// row or too many rows, and a caller cannot tell which.
TEST_F(MySqlStatements, Scalars)
{
    Run(*m_server, "INSERT INTO Three (A) VALUES (5), (6)");
    struct Case {
        const char *what;
        const char *statement;
        bool unique;
        const char *value; // null: Null
    } cases[] = {
        {"an update has no result set", "UPDATE Three SET B=1", false, nullptr},
        {"no rows", "SELECT A FROM Three WHERE A=0", false, nullptr},
        {"two rows with the unique flag", "SELECT A FROM Three ORDER BY A", true, nullptr},
        {"two rows without it give the first", "SELECT A FROM Three ORDER BY A", false, "5"},
        {"one row with the unique flag", "SELECT A FROM Three WHERE A=6", true, "6"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (bool prepared : {false, true}) {
            const Value v = prepared ? m_server->Prepare(c.statement)->Execute()->GetScalar(c.unique)
                                     : m_server->Execute(c.statement)->GetScalar(c.unique);
            EXPECT_EQ(v.IsNull(), c.value == nullptr);
            if (c.value) {
                EXPECT_EQ(v.ToAnsiString(), c.value);
            }
        }
    }
}

TEST_F(MySqlStatements, ErrorsNameCodeAndStatementAndLeaveTheStatementUsable)
{
    try {
        m_server->Prepare("SELEKT 1");
        ADD_FAILURE() << "no error";
    } catch (const sql::MySql::Error &e) {
        EXPECT_EQ(e.GetCode(), 1064);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(std::string(e.what()).rfind("MySQL Error (1064): ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("; Cause: Statement \"SELEKT 1\" "), std::string::npos) << e.what();
    }
    EXPECT_THROW(m_server->Execute("SELECT * FROM Missing"), sql::MySql::Error);

    Run(*m_server, "CREATE TABLE Unique1 (K INT PRIMARY KEY)");
    auto insert = m_server->Prepare("INSERT INTO Unique1 VALUES (?)", 1);
    insert->Bind(0, Value::FromInt32(1));
    insert->Execute();
    try {
        // The parameter is still bound to 1, so the second run breaks the primary key.
        insert->Execute();
        ADD_FAILURE() << "no error";
    } catch (const sql::MySql::Error &e) {
        EXPECT_EQ(e.GetCode(), 1062);
    }
    // A new binding is enough after the failure; the statement does not have to be prepared again.
    insert->Bind(0, Value::FromInt32(2));
    EXPECT_EQ(insert->Execute()->GetAffectedRows(), 1);

    // A decimal parameter has no binding.
    try {
        // The bind and the run are both inside the try block, so the test does not fix which of
        // the two refuses the decimal.
        insert->Bind(0, Decimal(u"1"));
        insert->Execute();
        ADD_FAILURE() << "no error";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_INVALIDARG);
    }
}

TEST_F(MySqlStatements, ColumnIndexOutOfRangeIsAnInvalidArgumentOnBothResults)
{
    Run(*m_server, "INSERT INTO Three (A) VALUES (1)");
    auto plain = m_server->Execute("SELECT A FROM Three");
    auto statement = m_server->Prepare("SELECT A FROM Three");
    auto prepared = statement->Execute();
    // Both kinds of result are used through the same interface, so a caller holding either one
    // meets the same range check.
    for (sql::Result *result : {plain.get(), prepared.get()}) {
        ASSERT_TRUE(result->Next());
        Value v;
        // A null output pointer is allowed and only asks whether the column has a value. The 1 is
        // not NULL, so the answer is true.
        EXPECT_TRUE(result->GetValue(0, nullptr));
        try {
            // The select has one column, which makes 1 the first index out of range.
            result->GetValue(1, &v);
            ADD_FAILURE() << "no error";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_INVALIDARG);
        }
    }
}

TEST_F(MySqlStatements, QuotedIdentifiersDoubleTheirBackticks)
{
    const std::string quoted = m_server->QuoteIdentifier(CString(u"Field`1"));
    EXPECT_EQ(quoted, "`Field``1`");
    // Seven characters of name, one for the doubled backtick and two around the whole make ten.
    EXPECT_EQ(quoted.size(), 10u);
    EXPECT_EQ(m_server->QuoteIdentifier(CString(u"é")), "`\xC3\xA9`");
    // Creating and reading the table shows that the server takes the quoted form as one
    // identifier.
    Run(*m_server, "CREATE TABLE " + quoted + " (X INT)");
    EXPECT_EQ(m_server->Execute("SELECT COUNT(*) FROM " + quoted)->GetScalar().ToInt(), 0);
}

TEST(MySqlConvert, TextColumns)
{
    struct Case {
        const char *what;
        enum_field_types type;
        // 63 is MySQL's number for the binary character set, which marks a string column as bytes
        // and not as text.
        unsigned charset;
        const char *bytes;
        bool read;
        const char *text;
    } cases[] = {
        {"datetime", MYSQL_TYPE_DATETIME, 8, "2024-05-07 09:05:03", true, "2024.05.07.09:05:03"},
        {"timestamp with a fraction", MYSQL_TYPE_TIMESTAMP, 8, "2024-05-07 09:05:03.250", true, "2024.05.07.09:05:03"},
        {"date", MYSQL_TYPE_DATE, 8, "2024-05-07", true, "2024.05.07.00:00:00"},
        {"time", MYSQL_TYPE_TIME, 8, "09:05:03", true, "0000.00.00.09:05:03"},
        {"short datetime fills zeros", MYSQL_TYPE_DATETIME, 8, "2024", true, "2024.00.00.00:00:00"},
        {"year is an int32", MYSQL_TYPE_YEAR, 8, "2024", true, "2024"},
        {"bigint keeps the low bits", MYSQL_TYPE_LONGLONG, 8, "-4294967297", true, "-1"},
        {"tiny", MYSQL_TYPE_TINY, 8, "-5", true, "-5"},
        {"double", MYSQL_TYPE_DOUBLE, 8, "1.5e3", true, "1500"},
        {"decimal", MYSQL_TYPE_NEWDECIMAL, 8, "-0.05", true, "-0.05"},
        {"binary string", MYSQL_TYPE_STRING, 63, "ab", true, "ab"},
        {"bit has no conversion", MYSQL_TYPE_BIT, 63, "\x01", false, ""},
        {"long blob kind has no text conversion", MYSQL_TYPE_LONG_BLOB, 63, "ab", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from 99 shows what a refusal does to the output: the cases that return false
        // expect an empty text, so the old value must have been cleared.
        Value v = Value::FromInt32(99);
        // None of the texts contains a zero byte, so strlen gives the full length. In the bigint
        // case -4294967297 is -2^32 - 1, whose low 32 bits are all ones, hence -1.
        EXPECT_EQ(sql::mysqlconvert::FromTextColumn(c.type, c.charset, c.bytes, strlen(c.bytes), v), c.read);
        EXPECT_EQ(v.ToAnsiString(), c.text);
    }
    Value v;
    // The value is far above the largest DECIMAL, about 7.9e28. A supported type with an
    // impossible value raises, whereas an unsupported type merely returns false.
    EXPECT_THROW(sql::mysqlconvert::FromTextColumn(MYSQL_TYPE_NEWDECIMAL, 8, "1e99", 4, v), CMyException);
}

// The count is in ten-thousandths and the fraction has four digits, so 5 needs zeros filled in to
// become 0.0005. INT64_MIN is the edge case because its positive counterpart does not fit in 64
// bits, so the sign cannot be handled by plain negation.
TEST(MySqlConvert, CurrencyTextIsInvariant)
{
    EXPECT_EQ(sql::mysqlconvert::CurrencyText(-12345600), "-1234.5600");
    EXPECT_EQ(sql::mysqlconvert::CurrencyText(5), "0.0005");
    EXPECT_EQ(sql::mysqlconvert::CurrencyText(INT64_MIN), "-922337203685477.5808");
}
