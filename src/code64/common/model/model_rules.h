// The rule compiler: Judge expressions to condition programs, and the Item, Action, Transact, Alert,
// AlertAction and Exclusive statements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/model_parse.h"

namespace hlcs::core {

int OnJudge(ModelParseContext&, ModelStatement&);
int OnItemRule(ModelParseContext&, ModelStatement&);
int OnAction(ModelParseContext&, ModelStatement&);
int OnTransact(ModelParseContext&, ModelStatement&);
int OnAlert(ModelParseContext&, ModelStatement&);
int OnAlertAction(ModelParseContext&, ModelStatement&);
int OnExclusive(ModelParseContext&, ModelStatement&);
uint32_t ParseRuleRef(const char* text);
// ResolveRuleRef - the stored form of a reference for a field that expects `kind`.
uint32_t ResolveRuleRef(const ModelParseContext& ctx, const char* text, uint32_t kind);
// RuleRefProblem - why a reference written `text` in a field that expects `kind`, stored as `stored`, names no
// block of the model: "" when it names one by name or number (whether a block of that number is in the model is
// known only at the file's end) and for NULL, which names none on purpose.
std::string RuleRefProblem(const ModelParseContext& ctx, const char* text, uint32_t kind, uint32_t stored);
bool IsValidJudgeProgram(const std::vector<ConditionCell>& program);
// CompileJudgeExpression - the program of a Judge value, or false when an operand is unknown.
bool CompileJudgeExpression(ModelParseContext& ctx, ModelToken& value, std::vector<ConditionCell>* program);
const JudgeBlock* FindJudgeBySymbol(const ModelParseContext& ctx, const char* name);
int32_t LookupRuleSymbol(const ModelParseContext& ctx, const char* name, int table);

}  // namespace hlcs::core
