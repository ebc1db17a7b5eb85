/*
 * Maps a message id to its fixed UTF-16 text by binary search over a constant table kept in
 * ascending id order. The search depends on that order: a row inserted out of place can make
 * lookups of nearby ids miss. The returned views point into static literals, so they stay valid
 * for the whole process. Ids the table skips, such as 104 or 135, give an empty view, as do ids
 * below 101 or above 5004.
 */
#include "host/message_catalogue.h"

#include <algorithm>
#include <iterator>

namespace korvex {

namespace {

// One row of the catalogue; text is a null-terminated literal with static storage, never owned or
// freed.
struct Entry {
    int32_t id;
    const char16_t* text;
};

// Sorted by id. The texts are the product's own and must not be reworded.
constexpr Entry kCatalogue[] = {
    {101, u"(暂停中) "},
    {102, u"Korvex 错误"},
    {103, u"Korvex 检测到堆栈错误.\n\n堆栈错误一般出现在错误的调用函数,或者使用了错误的参数之后.\n\nKorvex 支持  __stdcall (WINAPI) 和 __cdecl 两种调用方式.   __stdcall (WINAPI) 为默认使用的方法,但是 __cdecl 也可以用来替代.  请参考 DllCall() 文档得到详细信息."},
    {105, u"\"Func\" 语句格式错误."},
    {107, u"表达式里面丢失右括号 ')'."},
    {108, u"表达式里面没有任何操作."},
    {109, u"表达式里面的括号错乱."},
    {110, u"表达式错误."},
    {111, u"解析函数Call错误."},
    {112, u"函数call参数数量错误."},
    {113, u"\"ReDim\" 并没有使用数组变量."},
    {114, u"结束语句包含非法文本.(每行一句)"},
    {115, u"\"If\" 语句没有与之匹配的 \"EndIf\" 语句."},
    {116, u"\"Else\" 语句没有与之匹配的 \"If\" 语句."},
    {117, u"\"EndIf\" 语句没有与之匹配的 \"If\" 语句."},
    {118, u"太多的 \"Else\" 语句都没有 \"If\" 匹配的语句."},
    {119, u"\"While\" 语句没有与之匹配的 \"Wend\" 语句."},
    {120, u"\"Wend\" 语句没有与之匹配的 \"While\" 语句."},
    {121, u"使用了未经声明的变量."},
    {122, u"错误的数组下标或者数组下标维度超出界限."},
    {123, u"数组变量下标格式错误."},
    {124, u"非数组变量使用了下标."},
    {125, u"数组使用了过多的下标."},
    {126, u"\"Dim\" 语句丢失下标维度."},
    {127, u"没有给 \"Dim\", \"Local\", \"Global\", \"Struct\" 或者 \"Const\"  语句赋值."},
    {128, u"没有给 \"=\" 操作分配一个语句.请检查您的代码"},
    {129, u"行首有无效的关键字."},
    {130, u"数组大小超出界限."},
    {131, u"\"Func\" 语句没有与之匹配的 \"EndFunc\" 语句."},
    {132, u"重复的函数名."},
    {133, u"未知函数名."},
    {134, u"未知宏."},
    {136, u"不能得到运行中进程的列表."},
    {138, u"DllStruct 中含有无效元素."},
    {139, u"指定了一个未知的选项或者参数."},
    {140, u"不能载入因特网的库文件."},
    {141, u"\"Struct\" 语句没有与之匹配的 \"EndStruct\" 语句."},
    {142, u"不能打开文件,超出了最大可以打开文件的限制."},
    {143, u"\"ContinueLoop\" 语句没有与之匹配的 \"While\", \"Do\" 或者 \"For\" 语句."},
    {144, u"无效的文件筛选过滤."},
    {145, u"保留的变量被于用户函数 call 中."},
    {146, u"\"Do\" 语句没有与之匹配的 \"Until\" 语句."},
    {147, u"\"Until\" 语句没有与之匹配的 \"Do\" 语句."},
    {148, u"\"For\" 语句格式错误."},
    {149, u"\"Next\" 语句没有与之匹配的 \"For\" 语句."},
    {150, u"\"ExitLoop/ContinueLoop\" 语句只能在 For/Do/While loop 里面才有效."},
    {151, u"\"For\" 语句没有与之匹配的 \"Next\" 语句."},
    {152, u"\"Case\" 语句没有与之匹配的 \"Select\" 或者 \"Switch\" 语句."},
    {153, u"\"EndSelect\" 语句没有与之匹配的 \"Select\" 语句."},
    {154, u"递归等级超出限制 - Korvex 为了避免堆栈溢出而退出."},
    {155, u"无法使存在的变量静态化."},
    {156, u"不能使静态变量转换为常规变量."},
    {157, u"Enum 语句格式错误"},
    {159, u"这个关键字不能在 \"Then\" 后面使用."},
    {160, u"\"Select\" 语句没有与之匹配的 \"EndSelect\" 或者 \"Case\" 语句."},
    {161, u"\"If\" 语句必须要有一个 \"Then\" 关键字."},
    {162, u"Struct 语句格式错误."},
    {163, u"不能对常量赋值!"},
    {164, u"不能把一个存在的常量转为变量!"},
    {165, u"只有对象类型的变量才允许使用 \"With\" 语句."},
    {166, u"\"long_ptr\", \"int_ptr\" 和 \"short_ptr\" DllCall() 类型不再被支持.  请使用 \"long*\", \"int*\" 和 \"short*\" 代替."},
    {167, u"对象参考在 \"With\" 语句外面."},
    {168, u"不允许 \"With\" 语句嵌套使用."},
    {169, u"变量类型必须为对象类型(\"Object\")."},
    {170, u"此对象上的请求动作失败."},
    {171, u"这个变量貌似已经不止一次被函数声明."},
    {172, u"重新定义一个数组不能这样初始化."},
    {173, u"一个数组变量不能如此使用."},
    {174, u"不能重新声明一个常量."},
    {175, u"不能重新声明一个用户函数中的参数."},
    {176, u"能传递常量的引用只能是一个带有 \"Const\" 关键字的参数."},
    {177, u"不能初始化一个变量本身."},
    {178, u"您使用这个参数时使用了不正确的方法."},
    {179, u"\"EndSwitch\" 语句没有与之匹配的 \"Switch\" 语句."},
    {180, u"\"Switch\" 语句没有与之匹配的 \"EndSwitch\" 或者 \"Case\" 语句."},
    {181, u"\"ContinueCase\" 语句没有与之匹配的 \"Select\" 或者 \"Switch\" 语句."},
    {182, u"声明失败!"},
    {184, u"无效或者已废弃的函数/参数."},
    {185, u"无效退出代码 (Korvex 保留内部使用)."},
    {5000, u"不能解析行."},
    {5001, u"不能打开脚本文件."},
    {5002, u"字符串丢失引号的下一半."},
    {5003, u"错误格式的变量或者宏."},
    {5004, u"关键字过后丢失分隔字符."},
};

}  // namespace

// lower_bound finds the first row whose id is not below the key, so a found row still has to match
// exactly. For example, 104 lands on the row for 105 and gives an empty view, and 6000 runs past
// the end and also gives an empty view.
std::u16string_view CatalogueMessage(int32_t id) {
    auto it = std::lower_bound(std::begin(kCatalogue), std::end(kCatalogue), id,
                               [](const Entry& e, int32_t key) { return e.id < key; });
    // The view is built from the pointer alone, so its length is measured up to the literal's
    // terminator.
    return it != std::end(kCatalogue) && it->id == id ? std::u16string_view(it->text) : std::u16string_view();
}

}  // namespace korvex
