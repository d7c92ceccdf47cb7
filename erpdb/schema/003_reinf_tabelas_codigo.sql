-- Reference data of the apportionment: the authority's code tables (as views of one code table),
-- the natures of income and the tax types they bind to, countries, and the layout versions by
-- the date from which each is in force.

-- One row per code of one of the authority's tables; CODIGO for numeric codes, CODIGO_TEXTO for
-- the codes kept as text (the tax classification keeps its two digits).
CREATE TABLE KAVRO_FIS.REINF_TABELA_CODIGO (
    TABELA VARCHAR2(30) NOT NULL,
    CODIGO NUMBER(9),
    CODIGO_TEXTO VARCHAR2(9),
    DESCRICAO VARCHAR2(400) NOT NULL,
    UNIQUE (TABELA, CODIGO),
    UNIQUE (TABELA, CODIGO_TEXTO)
);

CREATE VIEW KAVRO_FIS.V_CLASSIFICACAO_TRIBUTARIA AS
    SELECT CODIGO_TEXTO CODIGO, DESCRICAO FROM REINF_TABELA_CODIGO WHERE TABELA = 'CLASSIFICACAO_TRIBUTARIA';
CREATE VIEW KAVRO_FIS.V_REINF_CLASSIFICACAO_SERVICOS AS
    SELECT CODIGO, DESCRICAO FROM REINF_TABELA_CODIGO WHERE TABELA = 'CLASSIFICACAO_SERVICOS';
CREATE VIEW KAVRO_FIS.V_INDICATIVO_COMERCIALIZACAO AS
    SELECT CODIGO, DESCRICAO FROM REINF_TABELA_CODIGO WHERE TABELA = 'INDICATIVO_COMERCIALIZACAO';
CREATE VIEW KAVRO_FIS.V_REINF_INDICATIVO_SUSPENSAO AS
    SELECT CODIGO, DESCRICAO FROM REINF_TABELA_CODIGO WHERE TABELA = 'INDICATIVO_SUSPENSAO';
CREATE VIEW KAVRO_FIS.V_REINF_2060_AJUSTE AS
    SELECT CODIGO, DESCRICAO FROM REINF_TABELA_CODIGO WHERE TABELA = 'AJUSTE_CPRB';

-- Tax classification of the contributor (R-1000 classTrib).
INSERT INTO KAVRO_FIS.REINF_TABELA_CODIGO (TABELA, CODIGO_TEXTO, DESCRICAO) VALUES
    ('CLASSIFICACAO_TRIBUTARIA', '00', 'Sem classificação tributária informada'),
    ('CLASSIFICACAO_TRIBUTARIA', '01', 'Empresa enquadrada no regime de tributação Simples Nacional com tributação previdenciária substituída'),
    ('CLASSIFICACAO_TRIBUTARIA', '02', 'Empresa enquadrada no regime de tributação Simples Nacional com tributação previdenciária não substituída'),
    ('CLASSIFICACAO_TRIBUTARIA', '03', 'Empresa enquadrada no regime de tributação Simples Nacional com tributação previdenciária substituída e não substituída'),
    ('CLASSIFICACAO_TRIBUTARIA', '04', 'MEI - Micro Empreendedor Individual'),
    ('CLASSIFICACAO_TRIBUTARIA', '06', 'Agroindústria'),
    ('CLASSIFICACAO_TRIBUTARIA', '07', 'Produtor Rural Pessoa Jurídica'),
    ('CLASSIFICACAO_TRIBUTARIA', '08', 'Consórcio Simplificado de Produtores Rurais'),
    ('CLASSIFICACAO_TRIBUTARIA', '09', 'Órgão Gestor de Mão de Obra'),
    ('CLASSIFICACAO_TRIBUTARIA', '10', 'Entidade Sindical a que se refere a Lei 12.023/2009'),
    ('CLASSIFICACAO_TRIBUTARIA', '11', 'Associação Desportiva que mantém Clube de Futebol Profissional'),
    ('CLASSIFICACAO_TRIBUTARIA', '13', 'Banco, caixa econômica, sociedade de crédito, financiamento e investimento e demais empresas relacionadas no parágrafo 1º do art. 22 da Lei 8.212/1991'),
    ('CLASSIFICACAO_TRIBUTARIA', '14', 'Sindicatos em geral, exceto aquele classificado no código 10'),
    ('CLASSIFICACAO_TRIBUTARIA', '21', 'Pessoa Física, exceto Segurado Especial'),
    ('CLASSIFICACAO_TRIBUTARIA', '22', 'Segurado Especial'),
    ('CLASSIFICACAO_TRIBUTARIA', '60', 'Missão Diplomática ou Repartição Consular de carreira estrangeira'),
    ('CLASSIFICACAO_TRIBUTARIA', '70', 'Empresa de que trata o Decreto 5.436/2005'),
    ('CLASSIFICACAO_TRIBUTARIA', '80', 'Entidade Beneficente de Assistência Social isenta de contribuições sociais'),
    ('CLASSIFICACAO_TRIBUTARIA', '85', 'Administração Direta da União, Estados, Distrito Federal e Municípios; Autarquias e Fundações Públicas'),
    ('CLASSIFICACAO_TRIBUTARIA', '99', 'Pessoas Jurídicas em Geral');

-- Classification of the services taken by assignment of labour or contract work (R-2010 tpServico).
INSERT INTO KAVRO_FIS.REINF_TABELA_CODIGO (TABELA, CODIGO, DESCRICAO) VALUES
    ('CLASSIFICACAO_SERVICOS', 100000001, 'Limpeza, conservação ou zeladoria'),
    ('CLASSIFICACAO_SERVICOS', 100000002, 'Vigilância ou segurança'),
    ('CLASSIFICACAO_SERVICOS', 100000003, 'Construção civil'),
    ('CLASSIFICACAO_SERVICOS', 100000004, 'Serviços de natureza rural'),
    ('CLASSIFICACAO_SERVICOS', 100000005, 'Digitação'),
    ('CLASSIFICACAO_SERVICOS', 100000006, 'Preparação de dados para processamento'),
    ('CLASSIFICACAO_SERVICOS', 100000007, 'Acabamento'),
    ('CLASSIFICACAO_SERVICOS', 100000008, 'Embalagem'),
    ('CLASSIFICACAO_SERVICOS', 100000009, 'Acondicionamento'),
    ('CLASSIFICACAO_SERVICOS', 100000010, 'Cobrança'),
    ('CLASSIFICACAO_SERVICOS', 100000011, 'Coleta ou reciclagem de lixo ou de resíduos'),
    ('CLASSIFICACAO_SERVICOS', 100000012, 'Copa'),
    ('CLASSIFICACAO_SERVICOS', 100000013, 'Hotelaria'),
    ('CLASSIFICACAO_SERVICOS', 100000014, 'Corte ou ligação de serviços públicos'),
    ('CLASSIFICACAO_SERVICOS', 100000015, 'Distribuição'),
    ('CLASSIFICACAO_SERVICOS', 100000016, 'Treinamento e ensino'),
    ('CLASSIFICACAO_SERVICOS', 100000017, 'Entrega de contas e de documentos'),
    ('CLASSIFICACAO_SERVICOS', 100000018, 'Ligação de medidores'),
    ('CLASSIFICACAO_SERVICOS', 100000019, 'Leitura de medidores'),
    ('CLASSIFICACAO_SERVICOS', 100000020, 'Manutenção de instalações, de máquinas ou de equipamentos'),
    ('CLASSIFICACAO_SERVICOS', 100000021, 'Montagem'),
    ('CLASSIFICACAO_SERVICOS', 100000022, 'Operação de máquinas, de equipamentos e de veículos'),
    ('CLASSIFICACAO_SERVICOS', 100000023, 'Operação de pedágio ou de terminal de transporte'),
    ('CLASSIFICACAO_SERVICOS', 100000024, 'Operação de transporte de passageiros'),
    ('CLASSIFICACAO_SERVICOS', 100000025, 'Portaria, recepção ou ascensorista'),
    ('CLASSIFICACAO_SERVICOS', 100000026, 'Recepção, triagem ou movimentação de materiais'),
    ('CLASSIFICACAO_SERVICOS', 100000027, 'Promoção de vendas ou de eventos'),
    ('CLASSIFICACAO_SERVICOS', 100000028, 'Secretaria e expediente'),
    ('CLASSIFICACAO_SERVICOS', 100000029, 'Saúde'),
    ('CLASSIFICACAO_SERVICOS', 100000030, 'Telefonia ou telemarketing'),
    ('CLASSIFICACAO_SERVICOS', 100000031, 'Trabalho temporário na forma da Lei 6.019/1974');

-- Kind of sale of rural production (R-2050 indCom).
INSERT INTO KAVRO_FIS.REINF_TABELA_CODIGO (TABELA, CODIGO, DESCRICAO) VALUES
    ('INDICATIVO_COMERCIALIZACAO', 1, 'Comercialização da produção por produtor rural PJ/agroindústria, exceto para entidades executoras do PAA'),
    ('INDICATIVO_COMERCIALIZACAO', 7, 'Comercialização da produção com isenção de contribuição previdenciária, de acordo com a Lei 13.606/2018'),
    ('INDICATIVO_COMERCIALIZACAO', 8, 'Comercialização da produção para entidade do Programa de Aquisição de Alimentos - PAA'),
    ('INDICATIVO_COMERCIALIZACAO', 9, 'Comercialização direta da produção no mercado externo');

-- Suspension of the tax's exigibility (R-1070 indSusp); 92 is "no suspension".
INSERT INTO KAVRO_FIS.REINF_TABELA_CODIGO (TABELA, CODIGO, DESCRICAO) VALUES
    ('INDICATIVO_SUSPENSAO', 1, 'Liminar em Mandado de Segurança'),
    ('INDICATIVO_SUSPENSAO', 2, 'Depósito Judicial do Montante Integral'),
    ('INDICATIVO_SUSPENSAO', 3, 'Depósito Administrativo do Montante Integral'),
    ('INDICATIVO_SUSPENSAO', 4, 'Antecipação de Tutela'),
    ('INDICATIVO_SUSPENSAO', 5, 'Liminar em Medida Cautelar'),
    ('INDICATIVO_SUSPENSAO', 8, 'Sentença em Mandado de Segurança Favorável ao Contribuinte'),
    ('INDICATIVO_SUSPENSAO', 9, 'Sentença em Ação Ordinária Favorável ao Contribuinte e Confirmada pelo TRF'),
    ('INDICATIVO_SUSPENSAO', 10, 'Acórdão do TRF Favorável ao Contribuinte'),
    ('INDICATIVO_SUSPENSAO', 11, 'Acórdão do STJ em Recurso Especial Favorável ao Contribuinte'),
    ('INDICATIVO_SUSPENSAO', 12, 'Acórdão do STF em Recurso Extraordinário Favorável ao Contribuinte'),
    ('INDICATIVO_SUSPENSAO', 13, 'Sentença 1ª instância não transitada em julgado com efeito suspensivo'),
    ('INDICATIVO_SUSPENSAO', 90, 'Decisão Definitiva a favor do contribuinte'),
    ('INDICATIVO_SUSPENSAO', 92, 'Sem suspensão da exigibilidade');

-- Adjustments of the contribution on gross revenue (R-2060 codAjuste).
INSERT INTO KAVRO_FIS.REINF_TABELA_CODIGO (TABELA, CODIGO, DESCRICAO) VALUES
    ('AJUSTE_CPRB', 1, 'Ajuste da CPRB devida em relação a determinado período em decorrência da adoção do regime de caixa'),
    ('AJUSTE_CPRB', 2, 'Diferimento de valores a recolher no período'),
    ('AJUSTE_CPRB', 3, 'Adição de valores diferidos em período(s) anterior(es)'),
    ('AJUSTE_CPRB', 4, 'Exportações diretas'),
    ('AJUSTE_CPRB', 5, 'Transporte internacional de cargas'),
    ('AJUSTE_CPRB', 6, 'Vendas canceladas e descontos incondicionais concedidos'),
    ('AJUSTE_CPRB', 7, 'IPI, se incluído na receita bruta'),
    ('AJUSTE_CPRB', 8, 'ICMS, quando cobrado pelo vendedor dos bens ou prestador dos serviços na condição de substituto tributário'),
    ('AJUSTE_CPRB', 9, 'Receita bruta reconhecida pela construção, recuperação, reforma, ampliação ou melhoramento da infraestrutura, cuja contrapartida seja ativo intangível representativo de direito de exploração, no caso de contratos de concessão de serviços públicos'),
    ('AJUSTE_CPRB', 10, 'Valor do aporte de recursos realizado nos termos do art. 6º, § 3º, inciso III, da Lei 11.079/2004'),
    ('AJUSTE_CPRB', 11, 'Demais ajustes oriundos da legislação tributária, estorno ou outras situações');

-- Tax types of the ERP's invoices; RETENCAO_FONTE 1 for the ones withheld at source.
CREATE TABLE KAVRO_FIS.TIPO_IMPOSTO (
    CODIGO_TIPO_IMPOSTO NUMBER(4) PRIMARY KEY,
    DESCRICAO VARCHAR2(60) NOT NULL,
    RETENCAO_FONTE NUMBER(1) NOT NULL DEFAULT 0
);
INSERT INTO KAVRO_FIS.TIPO_IMPOSTO (CODIGO_TIPO_IMPOSTO, DESCRICAO, RETENCAO_FONTE) VALUES
    (1, 'IRRF', 1),
    (2, 'CSRF - CSLL/COFINS/PIS', 1),
    (3, 'CSLL', 1),
    (4, 'COFINS', 1),
    (5, 'PIS/PASEP', 1),
    (6, 'INSS', 1),
    (7, 'FUNRURAL', 1),
    (8, 'GILRAT', 1),
    (9, 'SENAR', 1),
    (10, 'ICMS', 0),
    (11, 'IPI', 0),
    (12, 'ISS', 0);
INSERT INTO main.ORA_SEQUENCE (SEQUENCE_OWNER, SEQUENCE_NAME, LAST_NUMBER) VALUES ('KAVRO_FIS', 'SQ_TIPO_IMPOSTO', 12);

-- Natures of income (the authority's table of natures; the ERP keeps it up to date, this file
-- brings a part of it). TRIBUTO lists the taxes of the nature ("IR, CSLL, Cofins, PP, Agreg");
-- DECLARANTE 'PF' or 'PJ' limits it to one kind of beneficiary, 'A' or empty to none;
-- DECIMO_TERCEIRO and FCI 'S' or 'N'.
CREATE TABLE KAVRO_FIS.NATUREZA_RENDIMENTOS (
    CODIGO_NATUREZA_RENDIMENTO NUMBER(5) PRIMARY KEY,
    DESCRICAO VARCHAR2(1000) NOT NULL,
    GRUPO NUMBER(2) NOT NULL,
    DECIMO_TERCEIRO VARCHAR2(1) NOT NULL DEFAULT 'N',
    FCI VARCHAR2(1) NOT NULL DEFAULT 'N',
    OBSERVACAO VARCHAR2(200),
    TRIBUTO VARCHAR2(100),
    ATIVA NUMBER(1) NOT NULL DEFAULT 1,
    DECLARANTE VARCHAR2(2)
);
INSERT INTO KAVRO_FIS.NATUREZA_RENDIMENTOS
    (CODIGO_NATUREZA_RENDIMENTO, DESCRICAO, GRUPO, DECIMO_TERCEIRO, FCI, TRIBUTO, ATIVA, DECLARANTE) VALUES
    (10001, 'Rendimento decorrente do trabalho com vínculo empregatício', 10, 'S', 'N', 'IR', 1, 'PF'),
    (10002, 'Rendimento decorrente do trabalho sem vínculo empregatício', 10, 'N', 'N', 'IR', 1, 'PF'),
    (12001, 'Lucro e Dividendo', 12, 'N', 'S', 'IR', 1, 'A'),
    (12052, 'Juros sobre o Capital Próprio cujos beneficiários não estejam identificados no momento do registro contábil', 12, 'N', 'N', 'IR', 1, NULL),
    (15001, 'Importâncias pagas ou creditadas a pessoa jurídica pela prestação de serviços profissionais', 15, 'N', 'N', 'IR', 1, 'PJ'),
    (17001, 'Serviços de limpeza, conservação, manutenção, segurança, vigilância, transporte de valores e locação de mão de obra', 17, 'N', 'N', 'IR, CSLL, Cofins, PP, Agreg', 1, 'PJ'),
    (19001, 'Pagamento a beneficiário não identificado', 19, 'N', 'N', 'IR', 1, NULL),
    (20001, 'Rendimento de serviços de propaganda e publicidade', 20, 'N', 'N', 'IR', 1, 'PJ'),
    (20002, 'Importâncias a título de comissões e corretagens relativas à colocação ou negociação de títulos de renda fixa', 20, 'N', 'N', 'IR', 1, 'PJ');

CREATE TABLE KAVRO_FIS.NATUREZA_RENDIMENTOS_IMPOSTOS (
    CODIGO_NATUREZA_RENDIMENTO NUMBER(5) NOT NULL REFERENCES NATUREZA_RENDIMENTOS (CODIGO_NATUREZA_RENDIMENTO) ON DELETE CASCADE,
    CODIGO_TIPO_IMPOSTO NUMBER(4) NOT NULL REFERENCES TIPO_IMPOSTO (CODIGO_TIPO_IMPOSTO),
    PRIMARY KEY (CODIGO_NATUREZA_RENDIMENTO, CODIGO_TIPO_IMPOSTO)
);
INSERT INTO KAVRO_FIS.NATUREZA_RENDIMENTOS_IMPOSTOS (CODIGO_NATUREZA_RENDIMENTO, CODIGO_TIPO_IMPOSTO) VALUES
    (10001, 1), (10002, 1), (12001, 1), (12052, 1), (15001, 1),
    (17001, 1), (17001, 2), (17001, 3), (17001, 4), (17001, 5),
    (19001, 1), (20001, 1), (20002, 1);

-- Countries; CODIGO_SISCOMEX is the three-digit code the events carry (paisResidExt).
CREATE TABLE KAVRO_FIS.PAIS (
    CODIGO_PAIS NUMBER(4) PRIMARY KEY,
    NOME VARCHAR2(60) NOT NULL,
    CODIGO_SISCOMEX VARCHAR2(3) NOT NULL
);
INSERT INTO KAVRO_FIS.PAIS (CODIGO_PAIS, NOME, CODIGO_SISCOMEX) VALUES
    (1, 'Brasil', '105'),
    (2, 'Argentina', '063'),
    (3, 'Alemanha', '023'),
    (4, 'Chile', '158'),
    (5, 'China', '160'),
    (6, 'Espanha', '245'),
    (7, 'Estados Unidos', '249'),
    (8, 'França', '275'),
    (9, 'Itália', '386'),
    (10, 'Japão', '399'),
    (11, 'Paraguai', '586'),
    (12, 'Portugal', '607'),
    (13, 'Uruguai', '845');
INSERT INTO main.ORA_SEQUENCE (SEQUENCE_OWNER, SEQUENCE_NAME, LAST_NUMBER) VALUES ('KAVRO_FIS', 'SQ_PAIS', 13);

-- Layout versions by the first day from which each is in force; CODIGO is the version's position
-- (0 for 1_03_00 up to 6 for 2_01_02). PKG_REINF_APURACAO.buscaversaoreinf and
-- BuscaCodigoVersaoREINF read the row in force at a date.
CREATE TABLE KAVRO_FIS.REINF_VERSAO (
    DATA_INICIO DATE PRIMARY KEY,
    CODIGO NUMBER(1) NOT NULL,
    VERSAO VARCHAR2(20) NOT NULL
);
INSERT INTO KAVRO_FIS.REINF_VERSAO (DATA_INICIO, CODIGO, VERSAO) VALUES
    ('2018-05-01 00:00:00', 0, '1_03_00'),
    ('2018-10-01 00:00:00', 1, '1_03_02'),
    ('2019-01-01 00:00:00', 2, '1_04_00'),
    ('2020-05-01 00:00:00', 3, '1_05_00'),
    ('2021-05-01 00:00:00', 4, '1_05_01'),
    ('2023-03-01 00:00:00', 5, '2_01_01'),
    ('2023-09-01 00:00:00', 6, '2_01_02');
